// The Line 21 block writer's output on a media-framework output pin: one
// buffer taken without waiting, delivered with no time stamps.
#pragma once

#include "filter/framework/base_filter.h"
#include "filter/subpicture/line21.h"

namespace kovalmo {

class Line21PinDelivery final : public Line21Output {
 public:
  explicit Line21PinDelivery(fw::BaseOutputPin& pin) : pin_(pin) {}

  bool IsConnected() const override { return pin_.IsConnected(); }
  std::span<uint8_t> GetBufferNoWait() override;
  void DeliverBuffer(size_t length) override;
  void ReleaseBuffer() override { sample_.reset(); }

 private:
  fw::BaseOutputPin& pin_;
  fw::SamplePtr sample_;
};

}  // namespace kovalmo
