// AVX2 implementations of the row-column transforms. The row pass forms all
// eight 32-bit sums of a row in one register: each coefficient pair (x0,x1),
// (x2,x3), (x4,x5), (x6,x7) is broadcast straight from memory and multiplied
// by that pair's constants for every output, which needs no shuffles, and
// two rows with the same constants share their loads. The
// sums wrap modulo 2^32 like the model's, in any order, so the results are
// the same. The column pass and the output stages are the SSE2 ones, compiled
// here with the VEX encoding. Only the functions marked AVX2 use the wider
// instruction set; they run only when the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cstring>

#include "decoder/dsp/idct_rowcol.h"
#include "decoder/dsp/idct_rowcol_sse2.h"

#define AVX2 [[gnu::target("avx2")]]
#define AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

namespace kovalmo {
namespace {

using namespace rowcol;

// vpmaddwd multipliers of one row: for each coefficient pair, the two
// constants of every output y0..y7.
struct alignas(32) PairMultipliers {
  int16_t pair[4][16];
};

constexpr PairMultipliers MakePairMultipliers(const RowConstants& k) {
  const int even[4][4] = {{k.c4, k.c2, k.c4, k.c6},
                          {k.c4, k.c6, -k.c4, -k.c2},
                          {k.c4, -k.c6, -k.c4, k.c2},
                          {k.c4, -k.c2, k.c4, -k.c6}};
  const int odd[4][4] = {{k.c1, k.c3, k.c5, k.c7},
                         {k.c3, -k.c7, -k.c1, -k.c5},
                         {k.c5, -k.c1, k.c7, k.c3},
                         {k.c7, -k.c5, k.c3, -k.c1}};
  // y[i] = E[i] + O[i] and y[7 - i] = E[i] - O[i]; coefficient j is even
  // term j / 2 or odd term j / 2.
  PairMultipliers m{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 8; ++j) {
      const int e = j % 2 == 0 ? even[i][j / 2] : 0;
      const int o = j % 2 == 1 ? odd[i][j / 2] : 0;
      m.pair[j / 2][2 * i + j % 2] = static_cast<int16_t>(e + o);
      m.pair[j / 2][2 * (7 - i) + j % 2] = static_cast<int16_t>(e - o);
    }
  }
  return m;
}

// Indexed by row 0..3; rows 4..7 repeat these constants (rows 0 and 4 use set
// A, 1 and 7 set B, 2 and 6 set C, 3 and 5 set D).
constexpr std::array<PairMultipliers, 4> kPairMultipliers = {
    MakePairMultipliers(kRowSetA), MakePairMultipliers(kRowSetB), MakePairMultipliers(kRowSetC),
    MakePairMultipliers(kRowSetD)};

AVX2_INLINE __m256i BroadcastPair(const int16_t* x) {
  int32_t pair = 0;
  std::memcpy(&pair, x, sizeof pair);
  return _mm256_set1_epi32(pair);
}

AVX2_INLINE __m256i Load(const int16_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

struct Multipliers {
  __m256i pair[4];
};

// The eight 32-bit row results y0..y7 of one row, rounded and shifted.
template <bool Mmx>
AVX2_INLINE __m256i RowSums(const int16_t* block, int row, const Multipliers& m) {
  const int16_t* x = block + 8 * row;
  const __m256i rounding =
      _mm256_set1_epi32(Mmx ? kMmxRowRounding[static_cast<size_t>(row)] : kSse2RowRounding);
  const __m256i sum01 = _mm256_add_epi32(_mm256_madd_epi16(BroadcastPair(x), m.pair[0]),
                                         _mm256_madd_epi16(BroadcastPair(x + 2), m.pair[1]));
  const __m256i sum23 = _mm256_add_epi32(_mm256_madd_epi16(BroadcastPair(x + 4), m.pair[2]),
                                         _mm256_madd_epi16(BroadcastPair(x + 6), m.pair[3]));
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(sum01, rounding), sum23);
  return _mm256_srai_epi32(sum, Mmx ? kMmxRowShift : kSse2RowShift);
}

// Row a < 4 and the later row b with the same constants, as 16-bit results;
// the multipliers are loaded once for both.
template <bool Mmx>
AVX2_INLINE void RowPair(const int16_t* block, int a, int b, __m128i* x) {
  const PairMultipliers& constants = kPairMultipliers[static_cast<size_t>(a)];
  const Multipliers m{{Load(constants.pair[0]), Load(constants.pair[1]), Load(constants.pair[2]),
                       Load(constants.pair[3])}};
  // Saturating pack of the two rows, whose halves interleave by 64 bits.
  const __m256i packed = _mm256_packs_epi32(RowSums<Mmx>(block, a, m), RowSums<Mmx>(block, b, m));
  const __m256i rows = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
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
