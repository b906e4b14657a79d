// What the filter needs of the decoder core and of the picture conversion:
// two small interfaces, so that the filter can be driven with fakes. The
// decoder delivers through the core's own PictureSink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decoder/delivery.h"
#include "decoder/picture.h"
#include "filter/output/colour_adjust.h"

namespace kovalmo {

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  // Clears all state; pictures go to `sink` from then on.
  virtual void Init(uint32_t cpuFlags, PictureSink& sink) = 0;
  // One piece of elementary stream; times in 100 ns. `stamp` is the
  // presentation time of the picture whose start code comes first in it.
  virtual void Feed(std::span<const uint8_t> data, std::optional<int64_t> stamp, int64_t arrival,
                    bool discontinuity) = 0;
  // Delivers the picture the decoder still holds (end of stream).
  virtual void Flush() = 0;
  // Drops the pictures the decoder holds and waits for the next picture
  // header (a flush).
  virtual void Discard() = 0;
  // Unstamped pictures delivered from now on count their times from `pts`.
  virtual void SetRunningTime(int64_t pts) = 0;
  // True once the stream asked for something the decoder refuses (a picture
  // size beyond its limits); `reason` says what.
  virtual bool Refused(std::string* reason) const = 0;
  // Where the decoder's diagnostic lines go; `error` marks the error stream.
  virtual void SetDiagnostics(std::function<void(bool error, std::string_view line)> sink) = 0;
  // The shown picture delivered last, or null.
  virtual DecodedPicture* FindNewestShown() = 0;
  // True when the stream fed so far ended its sequence: the picture on show
  // stays until more comes.
  virtual bool AtSequenceEnd() const = 0;
  // Where the stream's "CC" user-data blocks go; kept across Init.
  virtual void SetCaptionSink(CaptionSink* /*sink*/) {}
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
  virtual void SetColourControls(const ColourControls& controls) = 0;
  virtual ColourControls GetColourControls() const = 0;
  // Converts `picture` into `out`, never writing past `out.size` bytes.
  virtual void Convert(const OutputBuffer& out, const DecodedPicture& picture) = 0;
  // Writes the converted `width` x `height` picture in `out` as a BMP file;
  // false when nothing was written.
  virtual bool WriteSnapshot(const std::string& path, const OutputBuffer& out, int width,
                             int height) = 0;
};

}  // namespace kovalmo
