// Row kernels of the YUY2 conversion: one output row from one luma row and
// one chroma row pair, in groups of 8 pixels. Each group reads 8 luma bytes,
// 4 Cb and 4 Cr bytes and writes 16 bytes Y0 Cb0 Y1 Cr0 Y2 Cb1 Y3 Cr1 ...
// Every variant produces the same bytes; the SIMD ones are only faster.
#pragma once

#include <cstdint>

#include "filter/output/colour_adjust.h"

namespace kovalmo {

// Pure interleave of `groups` groups of 8 pixels.
using InterleaveRowFunction = void (*)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                       uint8_t* out, int groups);

// Contrast on the luma bytes, interleave, then the saturating add and
// subtract of the colour-adjust vectors.
using AdjustRowFunction = void (*)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                   uint8_t* out, int groups, const ColourAdjust& adjust);

// The combing filter on luma row `cur` between rows `above` and `below`,
// followed by the interleave, or by the adjusted conversion when `adjust`
// is not null.
using CombRowFunction = void (*)(const uint8_t* above, const uint8_t* cur, const uint8_t* below,
                                 const uint8_t* cb, const uint8_t* cr, uint8_t* out, int groups,
                                 const ColourAdjust* adjust);

struct RowKernels {
  const char* name;
  InterleaveRowFunction interleave;
  AdjustRowFunction adjust;
  CombRowFunction comb;
};

// Plain C++ twin of every SIMD variant; runs on any processor.
const RowKernels& PortableRowKernels();

// The SSE2 and AVX2 variants, or null where the processor or the build
// lacks them.
const RowKernels* Sse2RowKernels();
const RowKernels* Avx2RowKernels();

// The fastest variant this processor runs.
const RowKernels& DefaultRowKernels();

}  // namespace kovalmo
