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

// Whether AVX2 instructions can run: the processor has them and the system
// saves the 256-bit registers. The AVX2 kernels compute exactly what the SSE2
// ones do, so this is not part of the flag word: the flags choose the
// arithmetic, this the fastest implementation of it.
bool CpuHasAvx2();

}  // namespace kovalmo
