/*
 * Does the row conversion one group of 8 pixels at a time in scalar code, and picks the kernel
 * table used by default. A row function loops over groups; each group is optionally comb-filtered
 * into a local buffer, optionally adjusted, then interleaved. The arithmetic has to match the SIMD
 * variants byte for byte, so its rounding and comparisons should change only together with theirs.
 */
#include <algorithm>

#include "filter/output/row_kernels.h"

namespace kovalmo {

namespace {

void InterleaveGroup(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    out[4 * i] = y[2 * i];
    out[4 * i + 1] = cb[i];
    out[4 * i + 2] = y[2 * i + 1];
    out[4 * i + 3] = cr[i];
  }
}

void AdjustGroup(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                 const ColourAdjust& adjust) {
  uint8_t luma[8];
  for (int i = 0; i < 8; ++i) {
    const int delta = adjust.ContrastDelta[i];
    // The inequality acts as an exclusive or: luma 200 goes up normally and down when the invert
    // byte is set.
    const bool up = (y[i] > 128) != (adjust.ContrastInvert[i] != 0);
    luma[i] = static_cast<uint8_t>(up ? std::min(y[i] + delta, 255) : std::max(y[i] - delta, 0));
  }
  InterleaveGroup(luma, cb, cr, out);
  for (int i = 0; i < 16; ++i) {
    // The vectors hold 8 bytes, so the index wraps to cover the 16 output bytes. The sum is capped
    // before subtracting, as the saturating instructions do.
    const int added = std::min(out[i] + adjust.AddVector[i % 8], 255);
    out[i] = static_cast<uint8_t>(std::max(added - adjust.SubVector[i % 8], 0));
  }
}

// Only the even pixel of each pair is examined; the decision covers both.
void CombGroup(const uint8_t* above, const uint8_t* cur, const uint8_t* below, uint8_t* out) {
  for (int i = 0; i < 8; i += 2) {
    const int a = above[i] / 2;
    const int c = cur[i] / 2;
    const int b = below[i] / 2;
    const int s = (a - c) * (b - c);
    // The integer division must come before the multiplication: a difference of 100 gives 2 * 2048
    // = 4096, not 5000.
    const int t = ((a - b) * (a - b) / 4096) * 2048;
    for (int j = i; j < i + 2; ++j) {
      // Each pixel of the pair gets its own mean; neighbours 201 and 181 give 100 + 90 = 190.
      out[j] =
          s - t > 0 ? static_cast<uint8_t>((above[j] & 0xFE) / 2 + (below[j] & 0xFE) / 2) : cur[j];
    }
  }
}

void InterleaveRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                   int groups) {
  for (int g = 0; g < groups; ++g) {
    InterleaveGroup(y + 8 * g, cb + 4 * g, cr + 4 * g, out + 16 * g);
  }
}

void AdjustRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int groups,
               const ColourAdjust& adjust) {
  for (int g = 0; g < groups; ++g) {
    AdjustGroup(y + 8 * g, cb + 4 * g, cr + 4 * g, out + 16 * g, adjust);
  }
}

void CombRow(const uint8_t* above, const uint8_t* cur, const uint8_t* below, const uint8_t* cb,
             const uint8_t* cr, uint8_t* out, int groups, const ColourAdjust* adjust) {
  for (int g = 0; g < groups; ++g) {
    // Filtering into a local buffer leaves the decoded picture unchanged.
    uint8_t filtered[8];
    CombGroup(above + 8 * g, cur + 8 * g, below + 8 * g, filtered);
    if (adjust != nullptr) {
      AdjustGroup(filtered, cb + 4 * g, cr + 4 * g, out + 16 * g, *adjust);
    } else {
      InterleaveGroup(filtered, cb + 4 * g, cr + 4 * g, out + 16 * g);
    }
  }
}

}  // namespace

const RowKernels& PortableRowKernels() {
  static constexpr RowKernels kernels{"portable", InterleaveRow, AdjustRow, CombRow};
  return kernels;
}

const RowKernels& DefaultRowKernels() {
  // Tried from widest to narrowest; the portable table needs no processor support, so there is a
  // result on any machine.
  if (const RowKernels* avx2 = Avx2RowKernels()) return *avx2;
  if (const RowKernels* sse2 = Sse2RowKernels()) return *sse2;
  return PortableRowKernels();
}

}  // namespace kovalmo
