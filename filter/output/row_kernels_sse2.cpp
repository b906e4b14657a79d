// SSE2 variant of the row kernels: two groups of 8 pixels per step, and a
// half-width step for an odd last group so nothing past it is read or written.
#include "filter/output/row_kernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstring>
#include <type_traits>

namespace kovalmo {

namespace {

using Full = std::true_type;   // two groups: 16 luma bytes
using Half = std::false_type;  // one group: 8 luma bytes

struct Vectors {
  __m128i add, sub, delta, invert, mid;
};

__m128i Repeat8(const std::array<uint8_t, 8>& bytes) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data()));
  return _mm_unpacklo_epi64(v, v);
}

Vectors LoadVectors(const ColourAdjust& adjust) {
  return {Repeat8(adjust.AddVector), Repeat8(adjust.SubVector), Repeat8(adjust.ContrastDelta),
          Repeat8(adjust.ContrastInvert), Repeat8(adjust.MidGrey)};
}

__m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

template <bool kFull>
__m128i LoadLuma(const uint8_t* p) {
  if constexpr (kFull) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
}

// Cb and Cr interleaved: Cb0 Cr0 Cb1 Cr1 ...
template <bool kFull>
__m128i LoadChroma(const uint8_t* cb, const uint8_t* cr) {
  if constexpr (kFull) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)));
  } else {
    int32_t b = 0;
    int32_t r = 0;
    std::memcpy(&b, cb, 4);
    std::memcpy(&r, cr, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(b), _mm_cvtsi32_si128(r));
  }
}

// Luma above mid-grey moves up by the delta, the rest down; a contrast
// below neutral swaps the directions.
__m128i Contrast(__m128i y, const Vectors& v) {
  const __m128i above = _mm_cmpgt_epi8(_mm_xor_si128(y, v.mid), _mm_setzero_si128());
  const __m128i up = _mm_xor_si128(above, v.invert);
  return Select(up, _mm_adds_epu8(y, v.delta), _mm_subs_epu8(y, v.delta));
}

__m128i AddSub(__m128i pixels, const Vectors& v) {
  return _mm_subs_epu8(_mm_adds_epu8(pixels, v.add), v.sub);
}

// Interleaves luma with chroma and stores 8 or 16 pixels; with `v`, the
// contrast step comes first and the add and subtract after.
template <bool kFull, bool kAdjust>
void Store(__m128i luma, __m128i chroma, uint8_t* out, const Vectors& v) {
  if constexpr (kAdjust) luma = Contrast(luma, v);
  __m128i lo = _mm_unpacklo_epi8(luma, chroma);
  if constexpr (kAdjust) lo = AddSub(lo, v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
  if constexpr (kFull) {
    __m128i hi = _mm_unpackhi_epi8(luma, chroma);
    if constexpr (kAdjust) hi = AddSub(hi, v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), hi);
  }
}

// The pair decision works on 16-bit lanes: the lane of pixels (2j, 2j+1)
// holds the even pixel in its low byte, and the comparison mask covers
// both bytes of the pair. s - t stays within -22273..16129, so 16 bits hold it.
__m128i Comb(__m128i above, __m128i cur, __m128i below) {
  const __m128i evenBytes = _mm_set1_epi16(0x00FF);
  const __m128i a = _mm_srli_epi16(_mm_and_si128(above, evenBytes), 1);
  const __m128i c = _mm_srli_epi16(_mm_and_si128(cur, evenBytes), 1);
  const __m128i b = _mm_srli_epi16(_mm_and_si128(below, evenBytes), 1);
  const __m128i s = _mm_mullo_epi16(_mm_sub_epi16(a, c), _mm_sub_epi16(b, c));
  const __m128i e = _mm_sub_epi16(a, b);
  const __m128i t = _mm_slli_epi16(_mm_srli_epi16(_mm_mullo_epi16(e, e), 12), 11);
  const __m128i replace = _mm_cmpgt_epi16(_mm_sub_epi16(s, t), _mm_setzero_si128());

  const __m128i low7 = _mm_set1_epi8(0x7F);
  const __m128i mean = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(above, 1), low7),
                                    _mm_and_si128(_mm_srli_epi16(below, 1), low7));
  return Select(replace, mean, cur);
}

template <typename Step>
void ForEachStep(int groups, Step step) {
  int g = 0;
  for (; g + 2 <= groups; g += 2) step(g, Full{});
  if (g < groups) step(g, Half{});
}

template <bool kAdjust>
void ConvertRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int groups,
                const Vectors& v) {
  ForEachStep(groups, [&](int g, auto full) {
    constexpr bool kFull = decltype(full)::value;
    Store<kFull, kAdjust>(LoadLuma<kFull>(y + 8 * g), LoadChroma<kFull>(cb + 4 * g, cr + 4 * g),
                          out + 16 * g, v);
  });
}

template <bool kAdjust>
void CombRow(const uint8_t* above, const uint8_t* cur, const uint8_t* below, const uint8_t* cb,
             const uint8_t* cr, uint8_t* out, int groups, const Vectors& v) {
  ForEachStep(groups, [&](int g, auto full) {
    constexpr bool kFull = decltype(full)::value;
    const __m128i luma = Comb(LoadLuma<kFull>(above + 8 * g), LoadLuma<kFull>(cur + 8 * g),
                              LoadLuma<kFull>(below + 8 * g));
    Store<kFull, kAdjust>(luma, LoadChroma<kFull>(cb + 4 * g, cr + 4 * g), out + 16 * g, v);
  });
}

void InterleaveRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                   int groups) {
  ConvertRow<false>(y, cb, cr, out, groups, Vectors{});
}

void AdjustRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int groups,
               const ColourAdjust& adjust) {
  ConvertRow<true>(y, cb, cr, out, groups, LoadVectors(adjust));
}

void CombRow(const uint8_t* above, const uint8_t* cur, const uint8_t* below, const uint8_t* cb,
             const uint8_t* cr, uint8_t* out, int groups, const ColourAdjust* adjust) {
  if (adjust != nullptr) {
    CombRow<true>(above, cur, below, cb, cr, out, groups, LoadVectors(*adjust));
  } else {
    CombRow<false>(above, cur, below, cb, cr, out, groups, Vectors{});
  }
}

}  // namespace

const RowKernels* Sse2RowKernels() {
  static constexpr RowKernels kernels{"sse2", InterleaveRow, AdjustRow, CombRow};
  return &kernels;
}

}  // namespace kovalmo

#else

namespace kovalmo {

const RowKernels* Sse2RowKernels() { return nullptr; }

}  // namespace kovalmo

#endif
