// Slice and macroblock decoding: macroblock addresses and types, motion
// vectors and predictions, coefficient decoding and inverse quantisation.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/dsp/idct.h"
#include "decoder/dsp/mc.h"
#include "decoder/picture.h"
#include "decoder/stream_state.h"

namespace kovalmo {

// The pixel kernels chosen from CpuFeatureFlags.
struct SliceKernels {
  IdctFunctions idct;
  McTable mc{};
};

// Decodes the slice unit `unit` (slice start code `sliceCode`, 1..175) into
// `picture`, predicting from the reference planes in `state` (pictures of the
// same size). Macroblocks outside the picture are never written, predictions
// read only inside their reference, and the unit is read no further than its
// zero padding (scanner.h). Damaged data ends the slice early.
void DecodeSlice(StreamState& state, const SliceKernels& kernels, int sliceCode, std::span<const uint8_t> unit,
                 DecodedPicture& picture);

}  // namespace kovalmo
