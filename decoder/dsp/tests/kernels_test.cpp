/*
 * Checks that SelectKernels joins the IDCT choice and the motion compensation choice made for the
 * same flag word, and that equal choices yield the very same table object.
 */
#include "decoder/dsp/kernels.h"

#include <gtest/gtest.h>

#include "decoder/dsp/cpu.h"

namespace kovalmo {
namespace {

TEST(SelectKernels, KeepsOneTableForEachFlagWordWithBothFamiliesChoices) {
  for (const uint32_t flags : {0u, uint32_t{kCpuMmx}, uint32_t{kCpuSse2}, uint32_t{kCpuMmxExt | kCpuMmxExtAlt},
                               uint32_t{kCpuMmx | kCpuMmxExt | kCpuSse2 | kCpuMmxExtAlt}, 0xFFFFFFF0u}) {
    // Held by reference because the later checks compare addresses; a copy would have an address
    // of its own and fail them.
    const DspKernels& kernels = SelectKernels(flags);
    const IdctFunctions idct = SelectIdct(flags);
    EXPECT_TRUE(kernels.idct.put == idct.put && kernels.idct.add == idct.add && kernels.idct.putDc == idct.putDc &&
                kernels.idct.addDc == idct.addDc)
        << "flags " << flags;
    EXPECT_EQ(kernels.mc, SelectMc(flags)) << "flags " << flags;
    EXPECT_EQ(&SelectKernels(flags), &kernels) << "filled once, flags " << flags;
    // Bits that choose nothing share the table of the bits that do.
    EXPECT_EQ(&SelectKernels(flags | 0x100u), &kernels) << "flags " << flags;
  }
}

}  // namespace
}  // namespace kovalmo
