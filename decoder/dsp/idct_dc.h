// DC-only blocks: when an inverse transform's output is one constant value,
// and the fills that replace the transform then.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "decoder/dsp/idct.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace kovalmo {

// Which DC-only blocks a variant turns into a constant block, found by running
// every block[0] in -2048..2047 with block[63] in -1..1 through it (and proved
// the same way by the tests). Byte (block[63] + 1) of the mask has bit
// (block[0] & 7) set where the output is constant. The constant is then
// (block[0] + 4) >> 3; in the other residues the rounding of the passes, or
// the mismatch term, leaves some pixels one step apart.
//
// Portable: a lone DC is always flat; with the mismatch term only residues
// 3, 4 and 5 are not.
inline constexpr uint32_t kPortableFlatDc = 0x00C7FFC7u;
// Row-column (both arithmetics): a lone DC is flat except in residue 4; with
// the mismatch term residues 3 to 6 are not.
inline constexpr uint32_t kRowColumnFlatDc = 0x0087EF87u;

template <uint32_t FlatMask>
inline bool IsFlatDc(int dc, int last) {
  const auto dcIndex = static_cast<uint32_t>(dc + 2048);
  const auto lastIndex = static_cast<uint32_t>(last + 1);
  return dcIndex < 4096 && lastIndex < 3 &&
         ((FlatMask >> (8 * lastIndex + (dcIndex & 7))) & 1) != 0;
}

inline int FlatDcValue(int dc) { return (dc + 4) >> 3; }

// Scalar fills: the portable twins of the SIMD ones.
inline void PutConstant(uint8_t* dest, ptrdiff_t stride, int value) {
  const auto pixel = static_cast<uint8_t>(std::clamp(value, 0, 255));
  for (int row = 0; row < 8; ++row, dest += stride) std::fill_n(dest, 8, pixel);
}

inline void AddConstant(uint8_t* dest, ptrdiff_t stride, int value) {
  for (int row = 0; row < 8; ++row, dest += stride) {
    for (int i = 0; i < 8; ++i) dest[i] = static_cast<uint8_t>(std::clamp(dest[i] + value, 0, 255));
  }
}

#if defined(__x86_64__)
inline void PutConstantSse2(uint8_t* dest, ptrdiff_t stride, int value) {
  const __m128i pixels = _mm_set1_epi8(static_cast<char>(std::clamp(value, 0, 255)));
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row, dest += stride) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dest), pixels);
  }
}

// One of the two saturating steps is by zero: up by the value or down by its
// magnitude, each at most 255.
inline void AddConstantSse2(uint8_t* dest, ptrdiff_t stride, int value) {
  const __m128i up = _mm_set1_epi8(static_cast<char>(std::clamp(value, 0, 255)));
  const __m128i down = _mm_set1_epi8(static_cast<char>(std::clamp(-value, 0, 255)));
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row, dest += stride) {
    auto* p = reinterpret_cast<__m128i*>(dest);
    _mm_storel_epi64(p, _mm_subs_epu8(_mm_adds_epu8(_mm_loadl_epi64(p), up), down));
  }
}
#endif

// The DC entry points of one variant: Full is its complete transform, Fill
// the constant fill to use where the output is flat.
template <uint32_t FlatMask, IdctFunction Full, void (*Fill)(uint8_t*, ptrdiff_t, int)>
void IdctDc(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  if (IsFlatDc<FlatMask>(block[0], block[63])) {
    Fill(dest, stride, FlatDcValue(block[0]));
  } else {
    Full(block, dest, stride);
  }
}

}  // namespace kovalmo
