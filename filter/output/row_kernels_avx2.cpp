// AVX2_FUNCTION variant of the row kernels: four groups of 8 pixels per step; the
// groups left over go to the SSE2 rows. Chosen at run time, so only the
// functions marked AVX2_FUNCTION below are built for it.
#include "filter/output/row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

namespace kovalmo {

namespace {

// Every function that touches 256-bit registers carries this attribute.
#define AVX2_FUNCTION __attribute__((target("avx2")))

// One step consumes 32 luma, 16 Cb and 16 Cr bytes and writes 64 bytes, so the loops below must
// not start a step with fewer groups left.
constexpr int kGroupsPerStep = 4;  // 32 pixels

struct Vectors {
  __m256i add, sub, delta, invert, mid;
};

AVX2_FUNCTION __m256i Repeat8(const std::array<uint8_t, 8>& bytes) {
  int64_t pattern = 0;
  std::memcpy(&pattern, bytes.data(), sizeof pattern);
  // The 8-byte pattern fills the register four times, keeping the Y Cb Y Cr positions aligned in
  // both lanes.
  return _mm256_set1_epi64x(pattern);
}

AVX2_FUNCTION Vectors LoadVectors(const ColourAdjust& adjust) {
  return {Repeat8(adjust.AddVector), Repeat8(adjust.SubVector), Repeat8(adjust.ContrastDelta),
          Repeat8(adjust.ContrastInvert), Repeat8(adjust.MidGrey)};
}

AVX2_FUNCTION __m256i Select(__m256i mask, __m256i ifSet, __m256i ifClear) {
  // A bitwise blend: mask bytes must be all ones or all zeros, as the comparisons here produce
  // them.
  return _mm256_or_si256(_mm256_and_si256(mask, ifSet), _mm256_andnot_si256(mask, ifClear));
}

AVX2_FUNCTION __m256i LoadLuma(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Cb and Cr interleaved, the chroma of pixels 0..15 in the low lane and of
// pixels 16..31 in the high lane, matching the in-lane byte unpacking.
AVX2_FUNCTION __m256i LoadChroma(const uint8_t* cb, const uint8_t* cr) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb));
  const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr));
  return _mm256_set_m128i(_mm_unpackhi_epi8(b, r), _mm_unpacklo_epi8(b, r));
}

AVX2_FUNCTION __m256i Contrast(__m256i y, const Vectors& v) {
  // AVX2 compares bytes as signed, so flipping the top bit maps 128 to 0: luma 200 becomes 72 and
  // passes, 50 becomes negative and fails. Exactly 128 counts as not above.
  const __m256i above = _mm256_cmpgt_epi8(_mm256_xor_si256(y, v.mid), _mm256_setzero_si256());
  // An invert byte of 0xFF flips the decision, which is how low contrast pulls luma towards the
  // middle.
  const __m256i up = _mm256_xor_si256(above, v.invert);
  return Select(up, _mm256_adds_epu8(y, v.delta), _mm256_subs_epu8(y, v.delta));
}

AVX2_FUNCTION __m256i AddSub(__m256i pixels, const Vectors& v) {
  return _mm256_subs_epu8(_mm256_adds_epu8(pixels, v.add), v.sub);
}

template <bool kAdjust>
AVX2_FUNCTION void Store(__m256i luma, __m256i chroma, uint8_t* out, const Vectors& v) {
  // Contrast has to run before the interleave, while the register holds nothing but luma.
  if constexpr (kAdjust) luma = Contrast(luma, v);
  // In-lane unpacking gives pixels 0-7 and 16-23 (lo), 8-15 and 24-31 (hi).
  const __m256i lo = _mm256_unpacklo_epi8(luma, chroma);
  const __m256i hi = _mm256_unpackhi_epi8(luma, chroma);
  // Restores pixel order across lanes: 0x20 joins the low lanes (pixels 0-15), 0x31 the high lanes
  // (pixels 16-31).
  __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
  __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
  if constexpr (kAdjust) {
    first = AddSub(first, v);
    second = AddSub(second, v);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), second);
}

// The same 16-bit lane arithmetic as the SSE2 combing filter.
AVX2_FUNCTION __m256i Comb(__m256i above, __m256i cur, __m256i below) {
  const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
  // Halving brings the values to 0..127, so the products below fit in a signed 16-bit lane.
  const __m256i a = _mm256_srli_epi16(_mm256_and_si256(above, evenBytes), 1);
  const __m256i c = _mm256_srli_epi16(_mm256_and_si256(cur, evenBytes), 1);
  const __m256i b = _mm256_srli_epi16(_mm256_and_si256(below, evenBytes), 1);
  // Positive when the current pixel lies above both neighbours or below both. For 200, 100, 180
  // the halves are 100, 50, 90 and s is 50 * 40 = 2000.
  const __m256i s = _mm256_mullo_epi16(_mm256_sub_epi16(a, c), _mm256_sub_epi16(b, c));
  const __m256i e = _mm256_sub_epi16(a, b);
  // The threshold moves in steps of 2048: it is 0 while the halved neighbours differ by less than
  // 64, and a difference of 100 gives 10000 >> 12 = 2, hence 4096. Merging the two shifts would
  // lose this rounding.
  const __m256i t = _mm256_slli_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(e, e), 12), 11);
  const __m256i replace = _mm256_cmpgt_epi16(_mm256_sub_epi16(s, t), _mm256_setzero_si256());

  const __m256i low7 = _mm256_set1_epi8(0x7F);
  // There is no byte-wise shift, so the 16-bit shift leaks a bit from the upper byte into the
  // lower one and the 0x7F mask removes it. Halving before adding keeps the sum at 254 or less.
  const __m256i mean = _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(above, 1), low7),
                                       _mm256_and_si256(_mm256_srli_epi16(below, 1), low7));
  return Select(replace, mean, cur);
}

template <bool kAdjust>
AVX2_FUNCTION int ConvertSteps(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                               int groups, const Vectors& v) {
  int g = 0;
  // Stops at the last whole step and returns the groups done: 90 groups (720 pixels) give 88,
  // leaving 2 to the caller.
  for (; g + kGroupsPerStep <= groups; g += kGroupsPerStep) {
    Store<kAdjust>(LoadLuma(y + 8 * g), LoadChroma(cb + 4 * g, cr + 4 * g), out + 16 * g, v);
  }
  return g;
}

template <bool kAdjust>
AVX2_FUNCTION int CombSteps(const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                            const uint8_t* cb, const uint8_t* cr, uint8_t* out, int groups,
                            const Vectors& v) {
  int g = 0;
  for (; g + kGroupsPerStep <= groups; g += kGroupsPerStep) {
    const __m256i luma =
        Comb(LoadLuma(above + 8 * g), LoadLuma(cur + 8 * g), LoadLuma(below + 8 * g));
    Store<kAdjust>(luma, LoadChroma(cb + 4 * g, cr + 4 * g), out + 16 * g, v);
  }
  return g;
}

AVX2_FUNCTION void InterleaveRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                 uint8_t* out, int groups) {
  // The empty Vectors is just a filler argument; Store<false> does not read it.
  const int g = ConvertSteps<false>(y, cb, cr, out, groups, Vectors{});
  // The SSE2 table can be used without a null check because Avx2RowKernels hands out this function
  // only when that table exists.
  if (g < groups)
    Sse2RowKernels()->interleave(y + 8 * g, cb + 4 * g, cr + 4 * g, out + 16 * g, groups - g);
}

AVX2_FUNCTION void AdjustRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                             int groups, const ColourAdjust& adjust) {
  const int g = ConvertSteps<true>(y, cb, cr, out, groups, LoadVectors(adjust));
  if (g < groups) {
    Sse2RowKernels()->adjust(y + 8 * g, cb + 4 * g, cr + 4 * g, out + 16 * g, groups - g, adjust);
  }
}

AVX2_FUNCTION void CombRow(const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                           const uint8_t* cb, const uint8_t* cr, uint8_t* out, int groups,
                           const ColourAdjust* adjust) {
  const int g = adjust != nullptr
                    ? CombSteps<true>(above, cur, below, cb, cr, out, groups, LoadVectors(*adjust))
                    : CombSteps<false>(above, cur, below, cb, cr, out, groups, Vectors{});
  if (g < groups) {
    // Per group the pointers advance 8 luma, 4 chroma and 16 output bytes; adjust is passed on so
    // that the tail gets the same treatment as the steps.
    Sse2RowKernels()->comb(above + 8 * g, cur + 8 * g, below + 8 * g, cb + 4 * g, cr + 4 * g,
                           out + 16 * g, groups - g, adjust);
  }
}

#undef AVX2_FUNCTION

}  // namespace

const RowKernels* Avx2RowKernels() {
  static constexpr RowKernels kernels{"avx2", InterleaveRow, AdjustRow, CombRow};
  // Probed once, on the first call. The SSE2 table is required too, since the leftover groups
  // depend on it.
  static const bool supported = __builtin_cpu_supports("avx2") && Sse2RowKernels() != nullptr;
  return supported ? &kernels : nullptr;
}

}  // namespace kovalmo

#else

namespace kovalmo {

// On other processors null makes DefaultRowKernels move on to its next candidate.
const RowKernels* Avx2RowKernels() { return nullptr; }

}  // namespace kovalmo

#endif
