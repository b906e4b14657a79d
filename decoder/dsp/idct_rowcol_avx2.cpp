// AVX2 implementations of the row-column transforms. The row pass runs the
// SSE2 arithmetic on two rows at once, one per 128-bit lane; the rows paired
// (0 and 4, 1 and 7, 2 and 6, 3 and 5) share their constants, so one set of
// multipliers serves both lanes. The column pass and the output stages are
// the SSE2 ones, compiled here with the VEX encoding. Only the functions
// marked AVX2 use the wider instruction set; they run only when the
// processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#include "decoder/dsp/idct_rowcol.h"
#include "decoder/dsp/idct_rowcol_sse2.h"

#define AVX2 [[gnu::target("avx2")]]
#define AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

namespace kovalmo {
namespace {

using namespace rowcol;

// The SSE2 row multipliers repeated in both 128-bit lanes.
struct alignas(32) RowMultipliers2 {
  int16_t x02[16], x46[16], x13[16], x57[16];
};

constexpr RowMultipliers2 MakeMultipliers2(const RowConstants& k) {
  const RowMultipliers m = MakeMultipliers(k);
  RowMultipliers2 both{};
  for (int i = 0; i < 16; ++i) {
    both.x02[i] = m.x02[i % 8];
    both.x46[i] = m.x46[i % 8];
    both.x13[i] = m.x13[i % 8];
    both.x57[i] = m.x57[i % 8];
  }
  return both;
}

// Indexed by row 0..3; rows 4..7 repeat these constants (rows 0 and 4 use set
// A, 1 and 7 set B, 2 and 6 set C, 3 and 5 set D).
constexpr std::array<RowMultipliers2, 4> kMultipliers2 = {
    MakeMultipliers2(kRowSetA), MakeMultipliers2(kRowSetB), MakeMultipliers2(kRowSetC),
    MakeMultipliers2(kRowSetD)};

AVX2_INLINE __m256i Load(const int16_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// Row a < 4 in the low lane and the later row b with the same constants in
// the high lane, transformed together as the SSE2 code does one row.
template <bool Mmx>
AVX2_INLINE void RowPair(const int16_t* block, int a, int b, __m128i* x) {
  const RowMultipliers2& m = kMultipliers2[static_cast<size_t>(a)];
  const __m256i in = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * a))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * b)), 1);
  __m256i pairs = _mm256_shufflelo_epi16(in, _MM_SHUFFLE(3, 1, 2, 0));
  pairs = _mm256_shufflehi_epi16(pairs, _MM_SHUFFLE(3, 1, 2, 0));
  // 32-bit lanes of each half of `pairs`: (x0,x2) (x1,x3) (x4,x6) (x5,x7)
  const __m256i x02 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(0, 0, 0, 0));
  const __m256i x13 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(1, 1, 1, 1));
  const __m256i x46 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 2, 2));
  const __m256i x57 = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i rounding = _mm256_set_m128i(
      _mm_set1_epi32(Mmx ? kMmxRowRounding[static_cast<size_t>(b)] : kSse2RowRounding),
      _mm_set1_epi32(Mmx ? kMmxRowRounding[static_cast<size_t>(a)] : kSse2RowRounding));
  const __m256i even = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(x02, Load(m.x02)),
                                                         _mm256_madd_epi16(x46, Load(m.x46))),
                                        rounding);
  const __m256i odd =
      _mm256_add_epi32(_mm256_madd_epi16(x13, Load(m.x13)), _mm256_madd_epi16(x57, Load(m.x57)));
  constexpr int kShift = Mmx ? kMmxRowShift : kSse2RowShift;
  const __m256i low = _mm256_srai_epi32(_mm256_add_epi32(even, odd), kShift);    // y0 y1 y2 y3
  const __m256i high = _mm256_srai_epi32(_mm256_sub_epi32(even, odd), kShift);  // y7 y6 y5 y4
  const __m256i rows =
      _mm256_packs_epi32(low, _mm256_shuffle_epi32(high, _MM_SHUFFLE(0, 1, 2, 3)));
  x[a] = _mm256_castsi256_si128(rows);
  x[b] = _mm256_extracti128_si256(rows, 1);
}

// Both passes; the eight result rows are left in `x`, one per register.
template <bool Mmx>
AVX2_INLINE void Transform(const int16_t* block, __m128i* x) {
  RowPair<Mmx>(block, 0, 4, x);
  RowPair<Mmx>(block, 1, 7, x);
  RowPair<Mmx>(block, 2, 6, x);
  RowPair<Mmx>(block, 3, 5, x);
  Columns<Mmx>(x);
}

template <bool Mmx>
AVX2_INLINE void PutBlock(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  __m128i x[8];
  Transform<Mmx>(block, x);
  PutRows(x, dest, stride);
}

template <bool Mmx>
AVX2_INLINE void AddBlock(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  __m128i x[8];
  Transform<Mmx>(block, x);
  AddRows(x, dest, stride);
}

}  // namespace

AVX2 void IdctPutMmxAvx2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  PutBlock<true>(block, dest, stride);
}
AVX2 void IdctAddMmxAvx2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  AddBlock<true>(block, dest, stride);
}
AVX2 void IdctPutSse2Avx2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  PutBlock<false>(block, dest, stride);
}
AVX2 void IdctAddSse2Avx2(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  AddBlock<false>(block, dest, stride);
}

}  // namespace kovalmo

#endif  // defined(__x86_64__)
