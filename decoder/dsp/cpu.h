// CpuFeatureFlags: the word that selects the inverse-DCT and motion
// compensation variants. 0 selects the portable code.
#pragma once

#include <cstdint>

namespace kovalmo {

enum CpuFeature : uint32_t {
  kCpuMmx = 1u << 0,
  kCpuMmxExt = 1u << 1,  // extended MMX instructions of SSE
  kCpuSse2 = 1u << 2,
  kCpuMmxExtAlt = 1u << 3,  // selects the same variant as kCpuMmxExt
};

// The flags this processor supports (0 on processors without these units).
uint32_t DetectCpuFeatures();

}  // namespace kovalmo
