// SSE2 implementations of the row-column transforms: one row per register in
// the row pass, all eight columns per register in the column pass.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "decoder/dsp/idct_rowcol.h"
#include "decoder/dsp/idct_rowcol_sse2.h"

namespace kovalmo {
namespace {

using namespace rowcol;

constexpr RowMultipliers kMultipliers[8] = {
    MakeMultipliers(kRowConstants[0]), MakeMultipliers(kRowConstants[1]),
    MakeMultipliers(kRowConstants[2]), MakeMultipliers(kRowConstants[3]),
    MakeMultipliers(kRowConstants[4]), MakeMultipliers(kRowConstants[5]),
    MakeMultipliers(kRowConstants[6]), MakeMultipliers(kRowConstants[7])};

inline __m128i Load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

template <int Shift>
inline __m128i Row(__m128i x, const RowMultipliers& m, __m128i rounding) {
  __m128i pairs = _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
  pairs = _mm_shufflehi_epi16(pairs, _MM_SHUFFLE(3, 1, 2, 0));
  // 32-bit lanes of `pairs`: (x0,x2) (x1,x3) (x4,x6) (x5,x7)
  const __m128i x02 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i x13 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128i x46 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128i x57 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i even = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(x02, Load(m.x02)), _mm_madd_epi16(x46, Load(m.x46))), rounding);
  const __m128i odd =
      _mm_add_epi32(_mm_madd_epi16(x13, Load(m.x13)), _mm_madd_epi16(x57, Load(m.x57)));
  const __m128i low = _mm_srai_epi32(_mm_add_epi32(even, odd), Shift);    // y0 y1 y2 y3
  const __m128i high = _mm_srai_epi32(_mm_sub_epi32(even, odd), Shift);  // y7 y6 y5 y4
  return _mm_packs_epi32(low, _mm_shuffle_epi32(high, _MM_SHUFFLE(0, 1, 2, 3)));
}

// Loads the block, runs both passes and leaves the eight result rows in `x`.
// Inlined and unrolled so that the rows stay in registers.
template <bool Mmx>
[[gnu::always_inline]] inline void Transform(const int16_t* block, __m128i* x) {
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * row));
    if constexpr (Mmx) {
      x[row] = Row<kMmxRowShift>(in, kMultipliers[row], _mm_set1_epi32(kMmxRowRounding[row]));
    } else {
      x[row] = Row<kSse2RowShift>(in, kMultipliers[row], _mm_set1_epi32(kSse2RowRounding));
    }
  }
  Columns<Mmx>(x);
}

template <bool Mmx>
void PutBlock(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  __m128i x[8];
  Transform<Mmx>(block, x);
  PutRows(x, dest, stride);
}

template <bool Mmx>
void AddBlock(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  __m128i x[8];
  Transform<Mmx>(block, x);
  AddRows(x, dest, stride);
}

}  // namespace

void IdctPutMmxSse2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  PutBlock<true>(block, dest, stride);
}
void IdctAddMmxSse2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  AddBlock<true>(block, dest, stride);
}
void IdctPutSse2Sse2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  PutBlock<false>(block, dest, stride);
}
void IdctAddSse2Sse2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  AddBlock<false>(block, dest, stride);
}

}  // namespace kovalmo

#endif  // defined(__x86_64__)
