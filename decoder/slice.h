// Slice and macroblock decoding: macroblock addresses and types, motion
// vectors and predictions, coefficient decoding and inverse quantisation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "decoder/bitstream.h"
#include "decoder/dsp/kernels.h"
#include "decoder/picture.h"
#include "decoder/stream_state.h"

namespace kovalmo {

// What one thread changes while it decodes a slice: every field is set up
// again at the start of each slice, so a thread keeps one context for all the
// slices it decodes and threads never share one.
struct SliceContext {
  BitWindow bits;  // where reading stopped, once the slice is decoded
  alignas(16) std::array<int16_t, 64> coefficients{};  // raster order
  std::array<int16_t, 3> dcPredictor{};               // Y, Cb, Cr
  int pmv[2][2][2] = {};  // [forward, backward][first, second vector][horizontal, vertical]
  int mbRowY = 0;         // luma row of the macroblock row in its field or frame
};

// Decodes the slice unit `unit` (slice start code `sliceCode`, 1..175) into
// `picture` with the parameters `params`, predicting from its reference planes
// (pictures of the same size). Macroblocks outside the picture are never
// written, predictions read only inside their reference, and the unit is read
// no further than its zero padding (scanner.h). Damaged data ends the slice early.
void DecodeSlice(const StreamState& params, SliceContext& context, const DspKernels& kernels, int sliceCode,
                 std::span<const uint8_t> unit, DecodedPicture& picture);

}  // namespace kovalmo
