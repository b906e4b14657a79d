// Inverse DCT entry points. The variants are not bit-identical to each other;
// each reproduces its own fixed arithmetic exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovalmo {

// block: 64 coefficients, raster order, 16-byte aligned; transformed in place.
using IdctFunction = void (*)(int16_t* block, uint8_t* dest, ptrdiff_t stride);

struct IdctFunctions {
  IdctFunction put = nullptr;  // dest = clamp(idct(block))
  IdctFunction add = nullptr;  // dest = clamp(dest + idct(block))
};

// Chooses the variant from CpuFeatureFlags: SSE2, extended MMX, MMX, portable.
IdctFunctions SelectIdct(uint32_t flags);

}  // namespace kovalmo
