// Where the decoder sends each picture when its turn in display order comes.
#pragma once

#include <atomic>
#include <cstdint>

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
    lastDeliveryTick_.store(TickCount(), std::memory_order_relaxed);
    const int late = DeliverPicture(picture);
    picture.deliveryStamp = deliveryStamps_.fetch_add(1, std::memory_order_relaxed) + 1;
    return late;
  }

  // Milliseconds of TickCount() at the last delivery (0 before the first).
  uint32_t LastDeliveryTick() const { return lastDeliveryTick_.load(std::memory_order_relaxed); }

 protected:
  // The output's delivery of one picture; returns the late count.
  virtual int DeliverPicture(DecodedPicture& picture) = 0;
  // A millisecond tick count; the default is a monotonic clock.
  virtual uint32_t TickCount() const;

 private:
  std::atomic<uint32_t> lastDeliveryTick_{0};
  std::atomic<uint32_t> deliveryStamps_{0};
};

}  // namespace kovalmo
