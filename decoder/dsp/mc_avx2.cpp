#include "decoder/dsp/mc_avx2.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "decoder/dsp/mc_sse2.h"

#define AVX2 [[gnu::target("avx2")]]
#define AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

namespace kovalmo {
namespace {

// Two rows of 16 bytes per register, the upper row in the low lane.
AVX2_INLINE __m256i LoadPair(const uint8_t* p, ptrdiff_t stride) {
  const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + stride));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(upper), lower, 1);
}

AVX2_INLINE void StorePair(uint8_t* p, ptrdiff_t stride, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + stride), _mm256_extracti128_si256(v, 1));
}

AVX2_INLINE __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// As in the SSE2 routines: the next macroblocks read the bytes to the right.
AVX2_INLINE void PrefetchNext(const uint8_t* src, uint8_t* dest) {
  _mm_prefetch(reinterpret_cast<const char*>(src + 64), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(dest + 64), _MM_HINT_T0);
}

// The SSE2 arithmetic of the routines with both half-pel flags (see
// mc_sse2.cpp) on two rows at a time: the row averages and odd-sum bits of
// rows r+1 and r+2 are computed together, those of rows r and r+1 taken from
// them and the previous pair. An odd last row goes through one lane.
template <bool Average>
AVX2 void Predict16HalfXY(uint8_t* dest, const uint8_t* src, ptrdiff_t stride, int rows) {
  const ptrdiff_t two = 2 * stride;
  const __m256i one = _mm256_set1_epi8(1);
  // The row above the pair being predicted, in the high lane.
  const __m128i firstLeft = Load(src);
  const __m128i firstRight = Load(src + 1);
  __m256i aboveAverage = _mm256_broadcastsi128_si256(_mm_avg_epu8(firstLeft, firstRight));
  __m256i aboveOdd = _mm256_broadcastsi128_si256(_mm_xor_si128(firstLeft, firstRight));
  for (; rows > 1; rows -= 2, dest += two, src += two) {
    PrefetchNext(src, dest);
    PrefetchNext(src + stride, dest + stride);
    const __m256i lowerLeft = LoadPair(src + stride, stride);
    const __m256i lowerRight = LoadPair(src + stride + 1, stride);
    const __m256i lowerAverage = _mm256_avg_epu8(lowerLeft, lowerRight);
    const __m256i lowerOdd = _mm256_xor_si256(lowerLeft, lowerRight);
    const __m256i upperAverage = _mm256_permute2x128_si256(aboveAverage, lowerAverage, 0x21);
    const __m256i upperOdd = _mm256_permute2x128_si256(aboveOdd, lowerOdd, 0x21);
    const __m256i excess = _mm256_and_si256(
        _mm256_and_si256(_mm256_or_si256(upperOdd, lowerOdd), _mm256_xor_si256(upperAverage, lowerAverage)), one);
    __m256i value = _mm256_sub_epi8(_mm256_avg_epu8(upperAverage, lowerAverage), excess);
    if constexpr (Average) value = _mm256_avg_epu8(value, LoadPair(dest, stride));
    StorePair(dest, stride, value);
    aboveAverage = lowerAverage;
    aboveOdd = lowerOdd;
  }
  if (rows) {
    const __m128i upperAverage = _mm256_extracti128_si256(aboveAverage, 1);
    const __m128i upperOdd = _mm256_extracti128_si256(aboveOdd, 1);
    const __m128i lowerLeft = Load(src + stride);
    const __m128i lowerRight = Load(src + stride + 1);
    const __m128i lowerAverage = _mm_avg_epu8(lowerLeft, lowerRight);
    const __m128i lowerOdd = _mm_xor_si128(lowerLeft, lowerRight);
    const __m128i excess =
        _mm_and_si128(_mm_and_si128(_mm_or_si128(upperOdd, lowerOdd), _mm_xor_si128(upperAverage, lowerAverage)),
                      _mm256_castsi256_si128(one));
    __m128i value = _mm_sub_epi8(_mm_avg_epu8(upperAverage, lowerAverage), excess);
    if constexpr (Average) value = _mm_avg_epu8(value, Load(dest));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), value);
  }
}

// Only the 16-wide routines with both half-pels gain from the wider
// registers (measured per call in bench/kernels_bench); the others are
// bound by loads and stores, which AVX2 does not widen here, and stay SSE2.
McTable MakeTable() {
  McTable table = Sse2McTable();
  table[3] = Predict16HalfXY<false>;
  table[11] = Predict16HalfXY<true>;
  return table;
}

}  // namespace

const McTable& Avx2McTable() {
  static const McTable table = MakeTable();
  return table;
}

}  // namespace kovalmo

#endif  // defined(__x86_64__)
