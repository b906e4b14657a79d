#include "decoder/dsp/kernels.h"

#include <array>

#include "decoder/dsp/cpu.h"

namespace kovalmo {
namespace {

// The bits that choose a kernel; the others are ignored.
constexpr uint32_t kChoosingFlags = kCpuMmx | kCpuMmxExt | kCpuSse2 | kCpuMmxExtAlt;

}  // namespace

const DspKernels& SelectKernels(uint32_t flags) {
  static const std::array<DspKernels, kChoosingFlags + 1> tables = [] {
    std::array<DspKernels, kChoosingFlags + 1> filled{};
    for (uint32_t f = 0; f <= kChoosingFlags; ++f) filled[f] = {SelectIdct(f), SelectMc(f)};
    return filled;
  }();
  return tables[flags & kChoosingFlags];
}

}  // namespace kovalmo
