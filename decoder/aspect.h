// The shape of one sample of a decoded picture, from the sequence header's
// aspect_ratio_information and the picture size.
#pragma once

namespace kovalmo {

// A ratio in lowest terms; 0:0 means the stream does not say.
struct SampleAspect {
  int num = 0;
  int den = 0;
  bool operator==(const SampleAspect&) const = default;
};

// MPEG-2 codes give the display aspect of the `width` x `height` picture (1
// square samples, 2 4:3, 3 16:9, 4 2.21:1); MPEG-1 codes give the height of a
// sample over its width directly, in ten-thousandths. Forbidden and reserved
// codes, and empty sizes, give 0:0.
SampleAspect SampleAspectRatio(int aspectRatioCode, bool mpeg1, int width, int height);

}  // namespace kovalmo
