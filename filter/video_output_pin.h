// "Video Out": converts each decoded picture to YUY2, stamps it and delivers
// it downstream; announces format changes; takes the renderer's lateness.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "decoder/picture.h"
#include "filter/framework/base_filter.h"
#include "filter/picture_decoder.h"

namespace kovalmo {

class CDecoderFilter;

enum class DeliveryKind {
  Stream,       // a picture from the decoder: waits for a free output buffer
  Repeat,       // the latest picture again at its own time; never waits
  RepeatLater,  // the latest picture again, 333000 after the last time; never waits
};

class CVideoOutputPin : public fw::BaseOutputPin {
 public:
  static constexpr int32_t kBufferSize = 829440;  // 720 x 576 YUY2

  CVideoOutputPin(CDecoderFilter& filter, std::recursive_mutex& lock,
                  PictureConverter& converter);

  fw::HRESULT CheckMediaType(const fw::MediaType& type) override;
  fw::HRESULT GetMediaType(int position, fw::MediaType* type) override;
  fw::HRESULT DecideBufferSize(fw::MemAllocator& allocator) override;
  // Clears the last delivered time stamp, then commits the allocator.
  fw::HRESULT Active() override;
  // The renderer's quality message: `late` in 100 ns. Without `lateTime` the
  // lateness holds for every picture until the next message; with the time
  // (100 ns, in the pictures' own time) of the picture the message is about,
  // it holds only for pictures that cannot be on time anyway, those before
  // lateTime + 2 x late + a frame: a one-off delay (a busy moment) costs the
  // pictures it made late, not everything until the renderer reports again.
  // Nor does it hold while the decoder is a frame or more ahead of the clock.
  fw::HRESULT Notify(int64_t late, std::optional<int64_t> lateTime = std::nullopt);

  // Delivers one picture; returns the late count (0 when nothing went out).
  // A picture of the stream that ends before the segment starts is decoded
  // for reference only and not pushed.
  int DeliverPicture(DecodedPicture& picture, DeliveryKind kind = DeliveryKind::Stream);
  // Converts `picture` into a free output buffer and writes it to `path` as
  // a BMP instead of delivering it; false when nothing was written.
  bool WriteSnapshot(DecodedPicture& picture, const std::string& path);

  void SetColourControls(const ColourControls& controls) { converter_.SetColourControls(controls); }
  ColourControls GetColourControls() const { return converter_.GetColourControls(); }
  // Forgets the last time stamp, as after a seek.
  void ResetLastTime();
  // A stopped pipeline drops its caps and our buffers: the next picture
  // announces its format again, whatever the last one was.
  void ForgetAnnouncedFormat();

  int64_t LastTime() const;
  int64_t FrameDuration() const;
  int OutputWidth() const;
  int OutputHeight() const;

 private:
  CDecoderFilter& decoderFilter_;
  PictureConverter& converter_;
  // The renderer's last report, set by its thread, read by the streaming one.
  struct Lateness {
    int64_t late = 0;
    std::optional<int64_t> time;
  };
  mutable std::mutex latenessLock_;
  Lateness lateness_;
  // The late count for a picture at `t` (100 ns) with frames of `frameDuration`.
  int LateCount(int64_t t, int64_t frameDuration) const;

  // Announces the picture's format when it differs from the last one; the
  // type to attach to the next sample when the peer took it.
  std::optional<fw::MediaType> Announce(const DecodedPicture& picture);
  int64_t StampTime(const DecodedPicture& picture, DeliveryKind kind);

  // Fields shared by the streaming thread and the re-deliveries.
  mutable std::mutex fieldsLock_;
  int64_t lastTime_ = 0;
  bool hasLastTime_ = false;  // a picture went out since activation or a flush
  // A size no picture has, so that the first one announces its format.
  static constexpr int kNoWidth = 721;
  static constexpr int kNoHeight = 481;
  int announcedAspect_ = 0;
  int announcedWidth_ = kNoWidth;
  int announcedHeight_ = kNoHeight;
  int announcedFrameRate_ = 0;
  bool announcedMpeg1_ = false;
  bool announcedInterlaced_ = false;
  int64_t frameDuration_ = 0;
  int outputWidth_ = 720;
  int outputHeight_ = 480;
};

}  // namespace kovalmo
