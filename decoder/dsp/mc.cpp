#include "decoder/dsp/mc.h"

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/mc_portable.h"
#include "decoder/dsp/mc_sse2.h"

namespace kovalmo {

namespace {

// SSE2 is part of every x86-64 processor; elsewhere the portable set serves.
const McTable& SimdMcTable() {
#if defined(__x86_64__)
  return Sse2McTable();
#else
  return PortableMcTable();
#endif
}

}  // namespace

McTable SelectMc(uint32_t flags) { return (flags & kCpuMmx) ? SimdMcTable() : PortableMcTable(); }

void PredictMacroblock(const McFunction* halfTable, int x, int y, int half, ptrdiff_t sourceOffset,
                       ptrdiff_t destOffset, int mvx, int mvy, uint8_t* const dest[3],
                       const uint8_t* const ref[3], ptrdiff_t stride, int rows) {
  // >> floors, so a negative component keeps its half-pel flag in the low bit.
  const int lumaIndex = ((mvy & 1) << 1) | (mvx & 1);
  halfTable[lumaIndex](dest[0] + half * 8 * stride + x + destOffset,
                       ref[0] + stride * (y + (mvy >> 1)) + (mvx >> 1) + x + sourceOffset, stride,
                       rows);

  const int cmvx = mvx / 2;
  const int cmvy = mvy / 2;
  const ptrdiff_t chromaStride = stride / 2;
  const int chromaIndex = 4 + (((cmvy & 1) << 1) | (cmvx & 1));
  const ptrdiff_t source =
      chromaStride * ((y + cmvy) >> 1) + ((x + cmvx) >> 1) + sourceOffset / 2;
  const ptrdiff_t target = half * 4 * chromaStride + x / 2 + destOffset / 2;
  for (int plane = 1; plane < 3; ++plane) {
    halfTable[chromaIndex](dest[plane] + target, ref[plane] + source, chromaStride, rows / 2);
  }
}

std::span<const McVariant> McVariants() {
  static const McVariant variants[] = {
    {"portable", PortableMcTable()},
#if defined(__x86_64__)
    {"sse2", Sse2McTable()},
#endif
  };
  return variants;
}

}  // namespace kovalmo
