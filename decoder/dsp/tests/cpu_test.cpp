#include "decoder/dsp/cpu.h"

#include <gtest/gtest.h>

namespace kovalmo {
namespace {

#if defined(__x86_64__)
// Every x86-64 processor has MMX, SSE and SSE2, so detection must report the
// bits that select the SIMD transforms and motion compensation.
TEST(DetectCpuFeatures, ReportsTheUnitsOfEveryX8664Processor) {
  const uint32_t flags = DetectCpuFeatures();
  EXPECT_TRUE(flags & kCpuMmx);
  EXPECT_TRUE(flags & kCpuMmxExt);
  EXPECT_TRUE(flags & kCpuSse2);
  EXPECT_EQ(flags & ~uint32_t{kCpuMmx | kCpuMmxExt | kCpuSse2 | kCpuMmxExtAlt}, 0u);
}

// The compiler's own detection (which also checks that the system saves the
// 256-bit registers) must agree.
TEST(CpuHasAvx2, AgreesWithTheCompilersDetection) {
  __builtin_cpu_init();
  EXPECT_EQ(CpuHasAvx2(), __builtin_cpu_supports("avx2") != 0);
}
#endif

}  // namespace
}  // namespace kovalmo
