// Where the decoder sends what it decodes: each picture when its turn in
// display order comes, and the stream's caption user data. Header-only, so an
// output can implement these without linking the decoder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>

#include "decoder/picture.h"

namespace kovalmo {

class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // Shows `picture` (lent for the duration of the call) and stamps it; returns
  // the late count, which becomes the decoder's skip counter.
  virtual int DeliverStamped(DecodedPicture& picture) = 0;
};

// DeliverStamped over an output's own delivery: records the tick of the last
// delivery and gives every delivered picture the next delivery stamp, which
// the decoder uses to find the newest shown picture for re-delivery.
class StampingSink : public PictureSink {
 public:
  int DeliverStamped(DecodedPicture& picture) final {
    return Stamped(picture, [&] { return DeliverPicture(picture); });
  }

  // Milliseconds of TickCount() at the last delivery (0 before the first).
  uint32_t LastDeliveryTick() const { return lastDeliveryTick_.load(std::memory_order_relaxed); }

 protected:
  // Runs `deliver` (which returns the late count) as one stamped delivery of
  // `picture`; for an output that also delivers a picture again in a way of
  // its own, such as the newest shown picture after a highlight change.
  template <typename Deliver>
  int Stamped(DecodedPicture& picture, Deliver deliver) {
    lastDeliveryTick_.store(TickCount(), std::memory_order_relaxed);
    const int late = deliver();
    picture.deliveryStamp = deliveryStamps_.fetch_add(1, std::memory_order_relaxed) + 1;
    return late;
  }

  // The output's delivery of one picture; returns the late count.
  virtual int DeliverPicture(DecodedPicture& picture) = 0;
  // A millisecond tick count that wraps at 2^32; the default is a monotonic clock.
  virtual uint32_t TickCount() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }

 private:
  std::atomic<uint32_t> lastDeliveryTick_{0};
  std::atomic<uint32_t> deliveryStamps_{0};
};

// Receives closed-caption user data (the Line 21 output).
class CaptionSink {
 public:
  virtual ~CaptionSink() = default;
  virtual void DeliverCaptionBlock(std::span<const uint8_t> block) = 0;
};

}  // namespace kovalmo
