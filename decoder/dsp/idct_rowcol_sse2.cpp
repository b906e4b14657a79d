// SSE2 implementations of the row-column transforms: one row per register in
// the row pass, all eight columns per register in the column pass.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "decoder/dsp/idct_rowcol.h"

namespace kovalmo {
namespace {

// pmaddwd multipliers of one row: the products of the coefficient pairs
// (x0,x2), (x4,x6), (x1,x3), (x5,x7) that sum to E0..E3 and O0..O3.
struct alignas(16) RowMultipliers {
  int16_t x02[8], x46[8], x13[8], x57[8];
};

constexpr RowMultipliers MakeMultipliers(const RowConstants& k) {
  const auto n = [](int16_t v) { return static_cast<int16_t>(-v); };
  return {{k.c4, k.c2, k.c4, k.c6, k.c4, n(k.c6), k.c4, n(k.c2)},
          {k.c4, k.c6, n(k.c4), n(k.c2), n(k.c4), k.c2, k.c4, n(k.c6)},
          {k.c1, k.c3, k.c3, n(k.c7), k.c5, n(k.c1), k.c7, n(k.c5)},
          {k.c5, k.c7, n(k.c1), n(k.c5), k.c7, k.c3, k.c3, n(k.c1)}};
}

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

inline __m128i Add(__m128i a, __m128i b) { return _mm_adds_epi16(a, b); }
inline __m128i Sub(__m128i a, __m128i b) { return _mm_subs_epi16(a, b); }
inline __m128i MulHi(__m128i a, int16_t k) { return _mm_mulhi_epi16(a, _mm_set1_epi16(k)); }
inline __m128i Const(int16_t k) { return _mm_set1_epi16(k); }

[[gnu::always_inline]] inline void Sse2Columns(__m128i* x) {
  const __m128i a = Add(MulHi(x[3], kColumnT3), x[3]);
  const __m128i b = Add(Add(MulHi(x[5], kColumnT3), x[5]), x[3]);
  const __m128i c = Sub(x[5], a);

  const __m128i d = Sub(MulHi(x[1], kColumnT1), x[7]);
  const __m128i e = Add(MulHi(x[7], kColumnT1), x[1]);

  const __m128i one = Const(1);
  const __m128i t0 = Add(Add(b, e), one);
  const __m128i g = Sub(e, b);
  const __m128i h = Add(Sub(d, c), one);
  const __m128i t1 = Add(d, c);

  const __m128i p = Add(g, h);
  const __m128i q = Sub(g, h);
  const __m128i pp = _mm_or_si128(Add(MulHi(p, kColumnK), p), one);
  const __m128i qq = _mm_or_si128(Add(MulHi(q, kColumnK), q), one);

  const __m128i u = Add(MulHi(x[6], kColumnT2), x[2]);
  const __m128i v = Sub(MulHi(x[2], kColumnT2), x[6]);

  const __m128i s0 = Add(x[0], x[4]);
  const __m128i s1 = Sub(x[0], x[4]);
  const __m128i s2 = Add(Sub(s0, u), Const(15));
  const __m128i s3 = Add(Add(s0, u), Const(16));
  const __m128i s4 = Add(Add(s1, v), Const(16));
  const __m128i s5 = Add(Sub(s1, v), Const(15));

  x[0] = _mm_srai_epi16(Add(t0, s3), 5);
  x[1] = _mm_srai_epi16(Add(s4, pp), 5);
  x[2] = _mm_srai_epi16(Add(s5, qq), 5);
  x[3] = _mm_srai_epi16(Add(t1, s2), 5);
  x[4] = _mm_srai_epi16(Sub(s2, t1), 5);
  x[5] = _mm_srai_epi16(Sub(s5, qq), 5);
  x[6] = _mm_srai_epi16(Sub(s4, pp), 5);
  x[7] = _mm_srai_epi16(Sub(s3, t0), 5);
}

[[gnu::always_inline]] inline void MmxColumns(__m128i* x) {
  const __m128i m3 = Sub(Add(MulHi(x[3], kColumnT3), x[3]), x[5]);
  const __m128i m5 = Add(Add(MulHi(x[5], kColumnT3), x[3]), x[5]);
  const __m128i m7 = Add(MulHi(x[7], kColumnT1), x[1]);
  const __m128i m1 = Sub(MulHi(x[1], kColumnT1), x[7]);

  const __m128i b0 = Add(m7, m5);
  const __m128i b3 = Sub(m1, m3);
  const __m128i r = Sub(m7, m5);
  const __m128i w = Add(m1, m3);
  const __m128i rw = MulHi(Add(r, w), kColumnC4);
  const __m128i b1 = Add(rw, rw);
  const __m128i rmw = MulHi(Sub(r, w), kColumnC4);
  const __m128i b2 = Add(rmw, rmw);

  const __m128i u = Add(MulHi(x[6], kColumnT2), x[2]);
  const __m128i v = Sub(MulHi(x[2], kColumnT2), x[6]);

  const __m128i sum = Add(x[0], x[4]);
  const __m128i difference = Sub(x[0], x[4]);
  const __m128i a0 = Add(sum, u);
  const __m128i a3 = Sub(sum, u);
  const __m128i a1 = Add(difference, v);
  const __m128i a2 = Sub(difference, v);

  x[0] = _mm_srai_epi16(Add(a0, b0), 6);
  x[1] = _mm_srai_epi16(Add(a1, b1), 6);
  x[2] = _mm_srai_epi16(Add(a2, b2), 6);
  x[3] = _mm_srai_epi16(Add(a3, b3), 6);
  x[4] = _mm_srai_epi16(Sub(a3, b3), 6);
  x[5] = _mm_srai_epi16(Sub(a2, b2), 6);
  x[6] = _mm_srai_epi16(Sub(a1, b1), 6);
  x[7] = _mm_srai_epi16(Sub(a0, b0), 6);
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
  if constexpr (Mmx) {
    MmxColumns(x);
  } else {
    Sse2Columns(x);
  }
}

template <bool Mmx>
void TransformInPlace(int16_t* block) {
  __m128i x[8];
  Transform<Mmx>(block, x);
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * row), x[row]);
  }
}

inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

template <bool Mmx>
void PutBlock(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  __m128i x[8];
  Transform<Mmx>(block, x);
#pragma GCC unroll 8
  for (int row = 0; row < 8; row += 2, dest += 2 * stride) {
    const __m128i pixels = _mm_packus_epi16(x[row], x[row + 1]);
    Store8(dest, pixels);
    Store8(dest + stride, _mm_unpackhi_epi64(pixels, pixels));
  }
}

template <bool Mmx>
void AddBlock(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  __m128i x[8];
  Transform<Mmx>(block, x);
  const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row, dest += stride) {
    const __m128i prediction =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dest)), zero);
    const __m128i sum = _mm_adds_epi16(prediction, x[row]);
    Store8(dest, _mm_packus_epi16(sum, sum));
  }
}

}  // namespace

void MmxTransformSse2(int16_t* block) { TransformInPlace<true>(block); }
void Sse2TransformSse2(int16_t* block) { TransformInPlace<false>(block); }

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
