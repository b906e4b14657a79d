/*
 * Computes two fixed-point inverse DCT variants one value at a time, reproducing SIMD lane
 * arithmetic. Both run the same row routine with per-row constants, then their own column routine,
 * all in place, and the output stage writes or adds the clamped block. Sums saturate at each step
 * and products lose their low bits, so the order of operations is part of the result and
 * regrouping terms can change pixels.
 */
#include <algorithm>

#include "decoder/dsp/idct_rowcol.h"
#include "decoder/dsp/wrap.h"

namespace kovalmo {
namespace {

// 32-bit sums of 16 x 16-bit products that wrap, formed exactly in 64 bits and
// reduced before the shift; the result saturates to 16 bits.
void RowTransform(int16_t* x, const RowConstants& k, int32_t rounding, int shift) {
  const int64_t x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
  const int64_t x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
  // Output i is e[i] + o[i] and its mirror 7 - i is e[i] - o[i]. The rounding sits in the even
  // half so that both receive it once with the same sign.
  const int64_t e[4] = {
      k.c4 * x0 + k.c2 * x2 + k.c4 * x4 + k.c6 * x6 + rounding,
      k.c4 * x0 + k.c6 * x2 - k.c4 * x4 - k.c2 * x6 + rounding,
      k.c4 * x0 - k.c6 * x2 - k.c4 * x4 + k.c2 * x6 + rounding,
      k.c4 * x0 - k.c2 * x2 + k.c4 * x4 - k.c6 * x6 + rounding,
  };
  const int64_t o[4] = {
      k.c1 * x1 + k.c3 * x3 + k.c5 * x5 + k.c7 * x7,
      k.c3 * x1 - k.c7 * x3 - k.c1 * x5 - k.c5 * x7,
      k.c5 * x1 - k.c1 * x3 + k.c7 * x5 + k.c3 * x7,
      k.c7 * x1 - k.c5 * x3 + k.c3 * x5 - k.c1 * x7,
  };
  for (int i = 0; i < 4; ++i) {
    x[i] = Saturate16(Wrap32(e[i] + o[i]) >> shift);
    x[7 - i] = Saturate16(Wrap32(e[i] - o[i]) >> shift);
  }
}

// 16-bit lane operations of the column transforms.
int16_t Add(int a, int b) { return Saturate16(a + b); }
int16_t Sub(int a, int b) { return Saturate16(a - b); }
// Keeps the high half of the product, rounding toward minus infinity: MulHi(-1, 13036) is -1, not
// 0. The result always fits 16 bits, since both factors do.
int16_t MulHi(int a, int16_t k) { return static_cast<int16_t>((a * k) >> 16); }

// One column, read and written with a step of 8.
void Sse2Column(int16_t* c) {
  const int16_t x0 = c[0], x1 = c[8], x2 = c[16], x3 = c[24];
  const int16_t x4 = c[32], x5 = c[40], x6 = c[48], x7 = c[56];

  // Adding x3 back makes up for a multiplier that is 65536 too small to fit in 16 bits: the pair
  // scales by 43790 / 65536. For x3 = 100, MulHi gives -34 and a becomes 66.
  const int16_t a = Add(MulHi(x3, kColumnT3), x3);
  const int16_t b = Add(Add(MulHi(x5, kColumnT3), x5), x3);
  const int16_t cc = Sub(x5, a);

  const int16_t d = Sub(MulHi(x1, kColumnT1), x7);
  const int16_t e = Add(MulHi(x7, kColumnT1), x1);

  const int16_t t0 = Add(Add(b, e), 1);
  const int16_t g = Sub(e, b);
  const int16_t h = Add(Sub(d, cc), 1);
  const int16_t t1 = Add(d, cc);

  const int16_t p = Add(g, h);
  const int16_t q = Sub(g, h);
  const int16_t pp = static_cast<int16_t>(Add(MulHi(p, kColumnK), p) | 1);
  const int16_t qq = static_cast<int16_t>(Add(MulHi(q, kColumnK), q) | 1);

  const int16_t u = Add(MulHi(x6, kColumnT2), x2);
  const int16_t v = Sub(MulHi(x2, kColumnT2), x6);

  const int16_t s0 = Add(x0, x4);
  const int16_t s1 = Sub(x0, x4);
  // The biases 15 and 16, with the added ones and the forced low bits, stand in for exact rounding
  // before the shift by 5. A lone coefficient of 100 leaves the row pass as 400, and each column
  // then reads 13, 13, 12, 12, 12, 13, 12, 12 from top to bottom.
  const int16_t s2 = Add(Sub(s0, u), 15);
  const int16_t s3 = Add(Add(s0, u), 16);
  const int16_t s4 = Add(Add(s1, v), 16);
  const int16_t s5 = Add(Sub(s1, v), 15);

  c[0] = static_cast<int16_t>(Add(t0, s3) >> 5);
  c[8] = static_cast<int16_t>(Add(s4, pp) >> 5);
  c[16] = static_cast<int16_t>(Add(s5, qq) >> 5);
  c[24] = static_cast<int16_t>(Add(t1, s2) >> 5);
  c[32] = static_cast<int16_t>(Sub(s2, t1) >> 5);
  c[40] = static_cast<int16_t>(Sub(s5, qq) >> 5);
  c[48] = static_cast<int16_t>(Sub(s4, pp) >> 5);
  c[56] = static_cast<int16_t>(Sub(s3, t0) >> 5);
}

void MmxColumn(int16_t* c) {
  const int16_t x0 = c[0], x1 = c[8], x2 = c[16], x3 = c[24];
  const int16_t x4 = c[32], x5 = c[40], x6 = c[48], x7 = c[56];

  const int16_t m3 = Sub(Add(MulHi(x3, kColumnT3), x3), x5);
  const int16_t m5 = Add(Add(MulHi(x5, kColumnT3), x3), x5);
  const int16_t m7 = Add(MulHi(x7, kColumnT1), x1);
  const int16_t m1 = Sub(MulHi(x1, kColumnT1), x7);

  const int16_t b0 = Add(m7, m5);
  const int16_t b3 = Sub(m1, m3);
  const int16_t r = Sub(m7, m5);
  const int16_t w = Add(m1, m3);
  // The constant is half the wanted factor, so the product is doubled afterwards and is even
  // unless it saturates: an input of 100 gives 35, then 70.
  const int16_t rw = MulHi(Add(r, w), kColumnC4);
  const int16_t b1 = Add(rw, rw);
  const int16_t rmw = MulHi(Sub(r, w), kColumnC4);
  const int16_t b2 = Add(rmw, rmw);

  const int16_t u = Add(MulHi(x6, kColumnT2), x2);
  const int16_t v = Sub(MulHi(x2, kColumnT2), x6);

  const int16_t sum = Add(x0, x4);
  const int16_t difference = Sub(x0, x4);
  const int16_t a0 = Add(sum, u);
  const int16_t a3 = Sub(sum, u);
  const int16_t a1 = Add(difference, v);
  const int16_t a2 = Sub(difference, v);

  // No rounding is added here because row 0 brought it along: its 65536 >> 11 puts 32, half of 1
  // << 6, into every x0.
  c[0] = static_cast<int16_t>(Add(a0, b0) >> 6);
  c[8] = static_cast<int16_t>(Add(a1, b1) >> 6);
  c[16] = static_cast<int16_t>(Add(a2, b2) >> 6);
  c[24] = static_cast<int16_t>(Add(a3, b3) >> 6);
  c[32] = static_cast<int16_t>(Sub(a3, b3) >> 6);
  c[40] = static_cast<int16_t>(Sub(a2, b2) >> 6);
  c[48] = static_cast<int16_t>(Sub(a1, b1) >> 6);
  c[56] = static_cast<int16_t>(Sub(a0, b0) >> 6);
}

uint8_t ClampByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The SIMD output stage: results clamp to 0..255; added results first
// saturate to 16 bits with the widened destination byte.
void StoreClamped(const int16_t* result, uint8_t* dest, ptrdiff_t stride) {
  for (int row = 0; row < 8; ++row, dest += stride) {
    for (int i = 0; i < 8; ++i) dest[i] = ClampByte(result[8 * row + i]);
  }
}

void AddClamped(const int16_t* result, uint8_t* dest, ptrdiff_t stride) {
  for (int row = 0; row < 8; ++row, dest += stride) {
    for (int i = 0; i < 8; ++i) dest[i] = ClampByte(Add(dest[i], result[8 * row + i]));
  }
}

}  // namespace

void MmxTransformModel(int16_t* block) {
  // Rows of zeros must still be transformed: the rounding of row 1 alone gives 3597 >> 11 = 1 in
  // each place, which the column pass then uses.
  for (int row = 0; row < 8; ++row) {
    RowTransform(block + 8 * row, kRowConstants[row], kMmxRowRounding[row], kMmxRowShift);
  }
  for (int column = 0; column < 8; ++column) MmxColumn(block + column);
}

void Sse2TransformModel(int16_t* block) {
  for (int row = 0; row < 8; ++row) {
    RowTransform(block + 8 * row, kRowConstants[row], kSse2RowRounding, kSse2RowShift);
  }
  // Each column needs values from all eight rows, so this starts only after the row loop has
  // finished.
  for (int column = 0; column < 8; ++column) Sse2Column(block + column);
}

void IdctPutMmxModel(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  MmxTransformModel(block);
  StoreClamped(block, dest, stride);
}

void IdctAddMmxModel(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  // The block is overwritten with the final 16-bit results, so a caller that still needs the
  // coefficients must keep a copy.
  MmxTransformModel(block);
  AddClamped(block, dest, stride);
}

void IdctPutSse2Model(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  Sse2TransformModel(block);
  StoreClamped(block, dest, stride);
}

void IdctAddSse2Model(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  Sse2TransformModel(block);
  AddClamped(block, dest, stride);
}

}  // namespace kovalmo
