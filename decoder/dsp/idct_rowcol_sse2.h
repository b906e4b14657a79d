// SSE2 building blocks of the row-column transforms shared by the SSE2 and
// AVX2 implementations: the column passes over eight 16-bit rows, one row
// per register, and the output stages. Everything here is inlined into its
// callers, so the AVX2 functions compile it with their own instruction set.
#pragma once

#if defined(__x86_64__)

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "decoder/dsp/idct_rowcol.h"

namespace kovalmo::rowcol {

[[gnu::always_inline]] inline __m128i Add(__m128i a, __m128i b) { return _mm_adds_epi16(a, b); }
[[gnu::always_inline]] inline __m128i Sub(__m128i a, __m128i b) { return _mm_subs_epi16(a, b); }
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

struct alignas(16) Lanes16 {
  int16_t lane[8];
};

constexpr Lanes16 Splat(int16_t k) { return {{k, k, k, k, k, k, k, k}}; }

struct ColumnConstants {
  Lanes16 t1, t2, t3, k, c4, one, fifteen, sixteen;
};

inline constexpr ColumnConstants kColumnConstants{
    Splat(kColumnT1), Splat(kColumnT2), Splat(kColumnT3), Splat(kColumnK),
    Splat(kColumnC4), Splat(1),         Splat(15),        Splat(16)};

// The constants through a pointer the compiler cannot see through, so that
// they stay memory operands: with AVX2 enabled GCC otherwise builds every
// splat from an immediate, three instructions each.
[[gnu::always_inline]] inline const ColumnConstants& Constants() {
  const ColumnConstants* constants = &kColumnConstants;
  __asm__("" : "+r"(constants));
  return *constants;
}

[[gnu::always_inline]] inline __m128i Const(const Lanes16& k) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(k.lane));
}
[[gnu::always_inline]] inline __m128i MulHi(__m128i a, const Lanes16& k) {
  return _mm_mulhi_epi16(a, Const(k));
}

[[gnu::always_inline]] inline void Sse2Columns(__m128i* x) {
  const ColumnConstants& k = Constants();
  const __m128i a = Add(MulHi(x[3], k.t3), x[3]);
  const __m128i b = Add(Add(MulHi(x[5], k.t3), x[5]), x[3]);
  const __m128i c = Sub(x[5], a);

  const __m128i d = Sub(MulHi(x[1], k.t1), x[7]);
  const __m128i e = Add(MulHi(x[7], k.t1), x[1]);

  const __m128i one = Const(k.one);
  const __m128i t0 = Add(Add(b, e), one);
  const __m128i g = Sub(e, b);
  const __m128i h = Add(Sub(d, c), one);
  const __m128i t1 = Add(d, c);

  const __m128i p = Add(g, h);
  const __m128i q = Sub(g, h);
  const __m128i pp = _mm_or_si128(Add(MulHi(p, k.k), p), one);
  const __m128i qq = _mm_or_si128(Add(MulHi(q, k.k), q), one);

  const __m128i u = Add(MulHi(x[6], k.t2), x[2]);
  const __m128i v = Sub(MulHi(x[2], k.t2), x[6]);

  const __m128i s0 = Add(x[0], x[4]);
  const __m128i s1 = Sub(x[0], x[4]);
  const __m128i s2 = Add(Sub(s0, u), Const(k.fifteen));
  const __m128i s3 = Add(Add(s0, u), Const(k.sixteen));
  const __m128i s4 = Add(Add(s1, v), Const(k.sixteen));
  const __m128i s5 = Add(Sub(s1, v), Const(k.fifteen));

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
  const ColumnConstants& k = Constants();
  const __m128i m3 = Sub(Add(MulHi(x[3], k.t3), x[3]), x[5]);
  const __m128i m5 = Add(Add(MulHi(x[5], k.t3), x[3]), x[5]);
  const __m128i m7 = Add(MulHi(x[7], k.t1), x[1]);
  const __m128i m1 = Sub(MulHi(x[1], k.t1), x[7]);

  const __m128i b0 = Add(m7, m5);
  const __m128i b3 = Sub(m1, m3);
  const __m128i r = Sub(m7, m5);
  const __m128i w = Add(m1, m3);
  const __m128i rw = MulHi(Add(r, w), k.c4);
  const __m128i b1 = Add(rw, rw);
  const __m128i rmw = MulHi(Sub(r, w), k.c4);
  const __m128i b2 = Add(rmw, rmw);

  const __m128i u = Add(MulHi(x[6], k.t2), x[2]);
  const __m128i v = Sub(MulHi(x[2], k.t2), x[6]);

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

template <bool Mmx>
[[gnu::always_inline]] inline void Columns(__m128i* x) {
  if constexpr (Mmx) {
    MmxColumns(x);
  } else {
    Sse2Columns(x);
  }
}

[[gnu::always_inline]] inline void Store8(uint8_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// movhps: _mm_storeh_pd would be a typed, 8-byte aligned store of a double.
[[gnu::always_inline]] inline void StoreHigh8(uint8_t* p, __m128i v) {
  _mm_storeh_pi(reinterpret_cast<__m64*>(p), _mm_castsi128_ps(v));
}

// dest = clamp(x), two rows per pack.
[[gnu::always_inline]] inline void PutRows(const __m128i* x, uint8_t* dest, ptrdiff_t stride) {
#pragma GCC unroll 4
  for (int row = 0; row < 8; row += 2, dest += 2 * stride) {
    const __m128i pixels = _mm_packus_epi16(x[row], x[row + 1]);
    Store8(dest, pixels);
    StoreHigh8(dest + stride, pixels);
  }
}

// dest = clamp(dest + x): the prediction widened to 16 bits, the sum
// saturated to 16 bits as the models do, two rows per pack.
[[gnu::always_inline]] inline void AddRows(const __m128i* x, uint8_t* dest, ptrdiff_t stride) {
  const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 4
  for (int row = 0; row < 8; row += 2, dest += 2 * stride) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dest));
    const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dest + stride));
    const __m128i sums = _mm_packus_epi16(_mm_adds_epi16(_mm_unpacklo_epi8(first, zero), x[row]),
                                          _mm_adds_epi16(_mm_unpacklo_epi8(second, zero), x[row + 1]));
    Store8(dest, sums);
    StoreHigh8(dest + stride, sums);
  }
}

}  // namespace kovalmo::rowcol

#endif  // defined(__x86_64__)
