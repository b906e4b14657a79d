#include "decoder/dsp/mc_sse2.h"

#if defined(__x86_64__)

#include <emmintrin.h>
#include <xmmintrin.h>

#include "decoder/dsp/mc_table.h"

namespace kovalmo {
namespace {

// Rows of 16 bytes use whole registers, rows of 8 the low half; loads never
// reach further than the portable routines read.
template <int Width>
inline __m128i Load(const uint8_t* p) {
  if constexpr (Width == 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
}

template <int Width>
inline void Store(uint8_t* p, __m128i v) {
  if constexpr (Width == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

// Reference pictures are larger than the second-level cache, and the next
// macroblock usually reads the bytes just right of these at a similar vector:
// fetching them now overlaps the cache misses with this macroblock's work.
template <int Width>
inline void PrefetchNext(const uint8_t* src, uint8_t* dest) {
  _mm_prefetch(reinterpret_cast<const char*>(src + 4 * Width), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(dest + 4 * Width), _MM_HINT_T0);
}

template <int Width, bool HalfX, bool HalfY, bool Average>
void Predict(uint8_t* dest, const uint8_t* src, ptrdiff_t stride, int rows) {
  if constexpr (HalfX && HalfY) {
    // (s + s' + t + t' + 2) >> 2 in bytes: with p = avg(s, s') and
    // q = avg(t, t'), avg(p, q) is one too high exactly when p and q differ
    // in parity and s + s' or t + t' is odd (holds for all byte values).
    // Each row's average and odd-sum bits serve twice.
    const __m128i one = _mm_set1_epi8(1);
    __m128i upperLeft = Load<Width>(src);
    __m128i upperRight = Load<Width>(src + 1);
    __m128i upperAverage = _mm_avg_epu8(upperLeft, upperRight);
    __m128i upperOdd = _mm_xor_si128(upperLeft, upperRight);
    for (; rows > 0; --rows, dest += stride, src += stride) {
      PrefetchNext<Width>(src, dest);
      const __m128i lowerLeft = Load<Width>(src + stride);
      const __m128i lowerRight = Load<Width>(src + stride + 1);
      const __m128i lowerAverage = _mm_avg_epu8(lowerLeft, lowerRight);
      const __m128i lowerOdd = _mm_xor_si128(lowerLeft, lowerRight);
      const __m128i excess = _mm_and_si128(
          _mm_and_si128(_mm_or_si128(upperOdd, lowerOdd), _mm_xor_si128(upperAverage, lowerAverage)), one);
      __m128i value = _mm_sub_epi8(_mm_avg_epu8(upperAverage, lowerAverage), excess);
      if constexpr (Average) value = _mm_avg_epu8(value, Load<Width>(dest));
      Store<Width>(dest, value);
      upperAverage = lowerAverage;
      upperOdd = lowerOdd;
    }
  } else {
    // pavgb computes (a + b + 1) >> 1 exactly.
    for (; rows > 0; --rows, dest += stride, src += stride) {
      PrefetchNext<Width>(src, dest);
      __m128i value = Load<Width>(src);
      if constexpr (HalfX) value = _mm_avg_epu8(value, Load<Width>(src + 1));
      if constexpr (HalfY) value = _mm_avg_epu8(value, Load<Width>(src + stride));
      if constexpr (Average) value = _mm_avg_epu8(value, Load<Width>(dest));
      Store<Width>(dest, value);
    }
  }
}

struct Routines {
  template <int Width, bool HalfX, bool HalfY, bool Average>
  static void Routine(uint8_t* dest, const uint8_t* src, ptrdiff_t stride, int rows) {
    Predict<Width, HalfX, HalfY, Average>(dest, src, stride, rows);
  }
};

constexpr McTable kTable = MakeMcTable<Routines>();

}  // namespace

const McTable& Sse2McTable() { return kTable; }

}  // namespace kovalmo

#endif  // defined(__x86_64__)
