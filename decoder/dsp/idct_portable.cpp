/*
 * Turns an 8x8 block of 16-bit coefficients into pixels in two passes: rows are transformed in
 * place, then columns are read from those row results into a separate 32-bit array. The put entry
 * point clamps that array into the destination; the add one first sums it with the pixels already
 * there. After either call the block holds row-pass values, so its coefficients are gone.
 */
#include "decoder/dsp/idct_portable.h"

#include "decoder/dsp/clamp.h"
#include "decoder/dsp/wrap.h"

namespace kovalmo {
namespace {

constexpr int64_t W1 = 2841;
constexpr int64_t W2 = 2676;
constexpr int64_t W3 = 2408;
constexpr int64_t W5 = 1609;
constexpr int64_t W6 = 1108;
constexpr int64_t W7 = 565;

// The transform is defined on 32-bit integers that wrap. Sums and products are
// formed exactly in 64 bits and reduced to 32 before every shift, which gives
// the wrapped results without signed overflow.
void RowPass(int16_t* x) {
  // With only x[0] set, the full path gives the same value in all eight places, so the shortcut
  // changes no result: for 100, (100 * 2048 + 128) >> 8 = 800 = 100 * 8.
  if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
    const int16_t dc = Truncate16(int64_t{x[0]} * 8);
    for (int i = 0; i < 8; ++i) x[i] = dc;
    return;
  }
  const int64_t a0 = int64_t{x[0]} * 2048 + 128;
  const int64_t a1 = int64_t{x[4]} * 2048;

  // Sharing one product saves a multiplication per rotation: p4 works out to W1 * x[1] + W7 * x[7]
  // and p5 to W7 * x[1] - W1 * x[7].
  int64_t t = W7 * (x[1] + x[7]);
  const int64_t p4 = t + (W1 - W7) * x[1];
  const int64_t p5 = t - (W1 + W7) * x[7];
  t = W3 * (x[5] + x[3]);
  const int64_t p6 = t - (W3 - W5) * x[5];
  const int64_t p7 = t - (W3 + W5) * x[3];

  const int64_t e8 = a0 + a1;
  const int64_t e0 = a0 - a1;
  t = W6 * (x[2] + x[6]);
  const int64_t e2 = t - (W2 + W6) * x[6];
  const int64_t e3 = t + (W2 - W6) * x[2];

  const int64_t o1 = p4 + p6;
  const int64_t o4 = p4 - p6;
  const int64_t o6 = p5 + p7;
  const int64_t o5 = p5 - p7;

  const int64_t f7 = e8 + e3;
  const int64_t f8 = e8 - e3;
  const int64_t f3 = e0 + e2;
  const int64_t f0 = e0 - e2;
  const int64_t g2 = Wrap32(181 * (o4 + o5) + 128) >> 8;
  const int64_t g4 = Wrap32(181 * (o4 - o5) + 128) >> 8;

  x[0] = Truncate16(Wrap32(f7 + o1) >> 8);
  x[1] = Truncate16(Wrap32(f3 + g2) >> 8);
  x[2] = Truncate16(Wrap32(f0 + g4) >> 8);
  x[3] = Truncate16(Wrap32(f8 + o6) >> 8);
  x[4] = Truncate16(Wrap32(f8 - o6) >> 8);
  x[5] = Truncate16(Wrap32(f0 - g4) >> 8);
  x[6] = Truncate16(Wrap32(f3 - g2) >> 8);
  x[7] = Truncate16(Wrap32(f7 - o1) >> 8);
}

// One column, read and written with a step of 8.
void ColumnPass(const int16_t* x, int32_t* y) {
  // The 32 becomes 8192, half of 1 << 14, so the last shift rounds to nearest. A lone coefficient
  // of 100 arrives here as 800, and (800 + 32) * 256 >> 14 gives 13 for 12.5.
  const int64_t a0 = (int64_t{x[0]} + 32) * 256;
  const int64_t a1 = int64_t{x[32]} * 256;

  // The W products are on the row pass's scale of 2048 but a0 uses 256 here, so they drop 3 bits;
  // the 4 in t rounds both p4 and p5.
  int64_t t = W7 * (x[8] + x[56]) + 4;
  const int64_t p4 = Wrap32(t + (W1 - W7) * x[8]) >> 3;
  const int64_t p5 = Wrap32(t - (W1 + W7) * x[56]) >> 3;
  t = W3 * (x[40] + x[24]) + 4;
  const int64_t p6 = Wrap32(t - (W3 - W5) * x[40]) >> 3;
  const int64_t p7 = Wrap32(t - (W3 + W5) * x[24]) >> 3;

  const int64_t e8 = a0 + a1;
  const int64_t e0 = a0 - a1;
  t = W6 * (x[16] + x[48]) + 4;
  const int64_t e2 = Wrap32(t - (W2 + W6) * x[48]) >> 3;
  const int64_t e3 = Wrap32(t + (W2 - W6) * x[16]) >> 3;

  const int64_t o1 = p4 + p6;
  const int64_t o4 = p4 - p6;
  const int64_t o6 = p5 + p7;
  const int64_t o5 = p5 - p7;

  const int64_t f7 = e8 + e3;
  const int64_t f8 = e8 - e3;
  const int64_t f3 = e0 + e2;
  const int64_t f0 = e0 - e2;
  const int64_t g2 = Wrap32(181 * (o4 + o5) + 128) >> 8;
  const int64_t g4 = Wrap32(181 * (o4 - o5) + 128) >> 8;

  y[0] = Wrap32(f7 + o1) >> 14;
  y[8] = Wrap32(f3 + g2) >> 14;
  y[16] = Wrap32(f0 + g4) >> 14;
  y[24] = Wrap32(f8 + o6) >> 14;
  y[32] = Wrap32(f8 - o6) >> 14;
  y[40] = Wrap32(f0 - g4) >> 14;
  y[48] = Wrap32(f3 - g2) >> 14;
  y[56] = Wrap32(f7 - o1) >> 14;
}

}  // namespace

void ChenWangTransform(int16_t* block, int32_t* out) {
  for (int row = 0; row < 8; ++row) RowPass(block + 8 * row);
  for (int column = 0; column < 8; ++column) ColumnPass(block + column, out + column);
}

void IdctPutPortable(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  int32_t result[64];
  ChenWangTransform(block, result);
  for (int row = 0; row < 8; ++row, dest += stride) {
    for (int i = 0; i < 8; ++i) dest[i] = ClampPixel(result[8 * row + i]);
  }
}

void IdctAddPortable(int16_t* block, uint8_t* dest, ptrdiff_t stride) {
  int32_t result[64];
  ChenWangTransform(block, result);
  for (int row = 0; row < 8; ++row, dest += stride) {
    for (int i = 0; i < 8; ++i) dest[i] = ClampPixel(dest[i] + result[8 * row + i]);
  }
}

}  // namespace kovalmo
