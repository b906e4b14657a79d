/*
 * Holds one sample of the pin between GetBufferNoWait and DeliverBuffer or ReleaseBuffer.
 */
#include "filter/subpicture/line21_pin_delivery.h"

#include <algorithm>

namespace kovalmo {

std::span<uint8_t> Line21PinDelivery::GetBufferNoWait() {
  sample_.reset();
  if (pin_.GetDeliveryBuffer(&sample_, nullptr, nullptr, fw::AM_GBF_NOWAIT) != fw::S_OK || !sample_)
    return {};
  // A negative size is raised to 0 first, as the cast would turn it into a huge length.
  return {sample_->GetPointer(), static_cast<size_t>(std::max(sample_->GetSize(), 0))};
}

void Line21PinDelivery::DeliverBuffer(size_t length) {
  if (!sample_) return;
  sample_->SetActualDataLength(static_cast<int32_t>(length));
  pin_.Deliver(*sample_);
  sample_.reset();
}

}  // namespace kovalmo
