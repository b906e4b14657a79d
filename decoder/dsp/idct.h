// Inverse DCT entry points. The variants are not bit-identical to each other;
// each reproduces its own fixed arithmetic exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kovalmo {

// block: 64 coefficients, raster order, 16-byte aligned; used as scratch, so
// its contents afterwards are unspecified (the caller clears it per block).
using IdctFunction = void (*)(int16_t* block, uint8_t* dest, ptrdiff_t stride);

struct IdctFunctions {
  IdctFunction put = nullptr;  // dest = clamp(idct(block))
  IdctFunction add = nullptr;  // dest = clamp(dest + idct(block))
  // For blocks whose only non-zero coefficients are block[0] and block[63]
  // (the DC and the mismatch-control toggle of MPEG-2); any other coefficient
  // must be 0. They write exactly the bytes `put` and `add` of the same
  // variant write, filling a constant block without the transform wherever
  // that is exact (block[0] in -2048..2047, block[63] in -1..1 and the DC in
  // the residues where the variant's rounding gives a flat block), and
  // running the full transform otherwise.
  IdctFunction putDc = nullptr;
  IdctFunction addDc = nullptr;
};

// Chooses the variant from CpuFeatureFlags: SSE2, extended MMX, MMX, portable
// (SelectKernels keeps the choice for each flag word).
IdctFunctions SelectIdct(uint32_t flags);

template <class Functions>
struct KernelVariant;
using IdctVariant = KernelVariant<IdctFunctions>;

// Every implementation, each with its reference twin, for tests and benchmarks.
std::span<const IdctVariant> IdctVariants();

}  // namespace kovalmo
