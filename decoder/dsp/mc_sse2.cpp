#include "decoder/dsp/mc_sse2.h"

#if defined(__x86_64__)

#include <emmintrin.h>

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

// Sums of horizontally adjacent samples of one row, widened to 16 bits.
template <int Width>
struct PairSums {
  __m128i low;
  __m128i high;

  explicit PairSums(const uint8_t* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = Load<Width>(p);
    const __m128i right = Load<Width>(p + 1);
    low = _mm_add_epi16(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero));
    high = Width == 16
               ? _mm_add_epi16(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero))
               : zero;
  }
};

template <int Width, bool HalfX, bool HalfY, bool Average>
void Predict(uint8_t* dest, const uint8_t* src, ptrdiff_t stride, int rows) {
  if constexpr (HalfX && HalfY) {
    // (s + s' + t + t' + 2) >> 2 needs 16 bits; each row's pair sums serve
    // twice, as the lower row of one output row and the upper of the next.
    const __m128i two = _mm_set1_epi16(2);
    PairSums<Width> upper(src);
    for (; rows > 0; --rows, dest += stride, src += stride) {
      const PairSums<Width> lower(src + stride);
      const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(upper.low, lower.low), two), 2);
      const __m128i high =
          _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(upper.high, lower.high), two), 2);
      __m128i value = _mm_packus_epi16(low, high);
      if constexpr (Average) value = _mm_avg_epu8(value, Load<Width>(dest));
      Store<Width>(dest, value);
      upper = lower;
    }
  } else {
    // pavgb computes (a + b + 1) >> 1 exactly.
    for (; rows > 0; --rows, dest += stride, src += stride) {
      __m128i value = Load<Width>(src);
      if constexpr (HalfX) value = _mm_avg_epu8(value, Load<Width>(src + 1));
      if constexpr (HalfY) value = _mm_avg_epu8(value, Load<Width>(src + stride));
      if constexpr (Average) value = _mm_avg_epu8(value, Load<Width>(dest));
      Store<Width>(dest, value);
    }
  }
}

template <bool Average, int Width>
constexpr std::array<McFunction, 4> Quarter() {
  return {Predict<Width, false, false, Average>, Predict<Width, true, false, Average>,
          Predict<Width, false, true, Average>, Predict<Width, true, true, Average>};
}

constexpr McTable kTable = [] {
  McTable table{};
  const std::array<std::array<McFunction, 4>, 4> parts{Quarter<false, 16>(), Quarter<false, 8>(),
                                                       Quarter<true, 16>(), Quarter<true, 8>()};
  for (size_t part = 0; part < 4; ++part) {
    for (size_t i = 0; i < 4; ++i) table[part * 4 + i] = parts[part][i];
  }
  return table;
}();

}  // namespace

const McTable& Sse2McTable() { return kTable; }

}  // namespace kovalmo

#endif  // defined(__x86_64__)
