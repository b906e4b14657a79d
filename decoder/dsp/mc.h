// Motion compensation: the 16 block-copy routines and PredictMacroblock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kovalmo {

// Computes `rows` rows of 16 or 8 bytes, advancing both pointers by `stride`.
// Horizontal half-pel routines read one byte beyond the row width, vertical
// ones one row beyond the last; the caller keeps those bytes readable.
using McFunction = void (*)(uint8_t* dest, const uint8_t* src, ptrdiff_t stride, int rows);

// Index = average * 8 + narrow * 4 + halfY * 2 + halfX.
using McTable = std::array<McFunction, 16>;
// First index of the averaging half of a McTable.
inline constexpr size_t kMcAverage = 8;

// The SIMD set when bit 0 of `flags` is set, else the portable set
// (SelectKernels keeps the choice for each flag word).
McTable SelectMc(uint32_t flags);

// One luma and two chroma block predictions. `halfTable` is the put half
// (&table[0]) or the average half (&table[8]) of a McTable. x, y: macroblock
// luma position in the frame or field (y addresses the source only: `dest`
// points at the start of the destination macroblock row); half: upper (0) or
// lower (1) 16x8 half of the destination; offsets are added to source and
// destination addresses (halved for chroma); mvx, mvy in half-pel units;
// stride is the luma stride in use; rows is 16 or 8. x, the offsets and the
// stride are never negative, so they are halved by shifts.
// Defined here so that the slice decoder inlines it into each prediction.
inline void PredictMacroblock(const McFunction* halfTable, int x, int y, int half, ptrdiff_t sourceOffset,
                              ptrdiff_t destOffset, int mvx, int mvy, uint8_t* const dest[3],
                              const uint8_t* const ref[3], ptrdiff_t stride, int rows) {
  // >> floors, so a negative component keeps its half-pel flag in the low bit.
  const int lumaIndex = ((mvy & 1) << 1) | (mvx & 1);
  halfTable[lumaIndex](dest[0] + half * 8 * stride + x + destOffset,
                       ref[0] + stride * (y + (mvy >> 1)) + (mvx >> 1) + x + sourceOffset, stride,
                       rows);

  const int cmvx = mvx / 2;
  const int cmvy = mvy / 2;
  const ptrdiff_t chromaStride = stride >> 1;
  const int chromaIndex = 4 + (((cmvy & 1) << 1) | (cmvx & 1));
  const ptrdiff_t source =
      chromaStride * ((y + cmvy) >> 1) + ((x + cmvx) >> 1) + (sourceOffset >> 1);
  const ptrdiff_t target = half * 4 * chromaStride + (x >> 1) + (destOffset >> 1);
  for (int plane = 1; plane < 3; ++plane) {
    halfTable[chromaIndex](dest[plane] + target, ref[plane] + source, chromaStride, rows >> 1);
  }
}

template <class Functions>
struct KernelVariant;
using McVariant = KernelVariant<McTable>;

// Every routine set, the portable one first, each with its reference twin
// (every set gives byte-identical results), for tests and benchmarks.
std::span<const McVariant> McVariants();

}  // namespace kovalmo
