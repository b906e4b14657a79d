/*
 * Lends out the memory of one pin sample, kept in `sample_` until it is delivered.
 */
#include "filter/subpicture/line21_pin_output.h"

#include <algorithm>

namespace kovalmo {

std::span<uint8_t> Line21PinOutput::GetBufferNoWait() {
  // Lets go of a sample still held from an earlier call before asking for another.
  sample_.reset();
  if (pin_.GetDeliveryBuffer(&sample_, nullptr, nullptr, fw::AM_GBF_NOWAIT) != fw::S_OK || !sample_)
    return {};
  return {sample_->GetPointer(), static_cast<size_t>(std::max(sample_->GetSize(), 0))};
}

void Line21PinOutput::DeliverBuffer(size_t length) {
  if (!sample_) return;
  sample_->SetActualDataLength(static_cast<int32_t>(length));
  pin_.Deliver(*sample_);
  sample_.reset();
}

}  // namespace kovalmo
