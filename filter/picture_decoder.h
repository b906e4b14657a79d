// What the filter needs of the decoder core and of the picture conversion:
// two small interfaces, so that the filter can be driven with fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "decoder/headers.h"
#include "decoder/picture.h"

namespace kovalmo {

// Where the decoder sends every picture it releases for display.
class PictureDelivery {
 public:
  virtual ~PictureDelivery() = default;
  // Shows `picture`; returns the late count (pictures to skip).
  virtual int DeliverStamped(DecodedPicture& picture) = 0;
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  // Clears all state; pictures go to `delivery` from then on.
  virtual void Init(uint32_t cpuFlags, PictureDelivery& delivery) = 0;
  // One piece of elementary stream; times in 100 ns, start 0 = none.
  virtual void Feed(std::span<const uint8_t> data, int64_t start, int64_t arrival,
                    bool discontinuity) = 0;
  // Delivers the picture the decoder still holds (end of stream).
  virtual void Flush() = 0;
  // The shown picture delivered last, or null.
  virtual DecodedPicture* FindNewestShown() = 0;
  // Where the stream's "CC" user-data blocks go; kept across Init.
  virtual void SetCaptionSink(CaptionSink* /*sink*/) {}
};

struct ColourValues {
  int32_t brightness = 128;
  int32_t contrast = 128;
  int32_t cbShift = 128;
  int32_t crShift = 128;
};

// The buffer a picture is converted into: YUY2 rows of `outputWidth` pixels.
struct OutputBuffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  int outputWidth = 0;
  int outputHeight = 0;
};

class PictureConverter {
 public:
  virtual ~PictureConverter() = default;
  virtual void SetColourControls(const ColourValues& values) = 0;
  virtual ColourValues GetColourControls() const = 0;
  // Converts `picture` into `out`, never writing past `out.size` bytes.
  virtual void Convert(const OutputBuffer& out, const DecodedPicture& picture) = 0;
  // Writes the converted `width` x `height` picture in `out` as a BMP file;
  // false when nothing was written.
  virtual bool WriteSnapshot(const std::string& path, const OutputBuffer& out, int width,
                             int height) = 0;
};

}  // namespace kovalmo
