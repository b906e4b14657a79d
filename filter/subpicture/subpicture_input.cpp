/*
 * Passes samples and property sets from the framework to the unit buffers, turning framework
 * results into optional times and booleans into result codes.
 */
#include "filter/subpicture/subpicture_input.h"

#include <algorithm>

#include "filter/subpicture/subpicture_pack.h"

namespace kovalmo {

fw::HRESULT SubpictureInput::Receive(fw::MediaSample& sample) {
  const int32_t length = sample.GetActualDataLength();
  if (length <= 0) return fw::S_OK;
  int64_t start = 0;
  int64_t stop = 0;
  const fw::HRESULT timed = sample.GetTime(&start, &stop);
  // The smaller of data length and buffer size bounds the span.
  const std::span<const uint8_t> bytes(sample.GetPointer(),
                                       static_cast<size_t>(std::min(length, sample.GetSize())));
  units_.Receive(bytes, fw::Succeeded(timed) ? std::optional<int64_t>(start) : std::nullopt);
  // A sample of exactly one pack reports S_OK even without a time; other lengths return GetTime's
  // result.
  return bytes.size() == kDvdPackSize ? fw::S_OK : timed;
}

fw::HRESULT SubpictureInput::Set(const fw::Guid& set, uint32_t id, std::span<const uint8_t> data) {
  if (set != fw::AM_KSPROPSETID_DvdSubPic) return fw::S_FALSE;
  return units_.SetProperty(id, data) ? fw::S_OK : fw::S_FALSE;
}

}  // namespace kovalmo
