/*
 * Implements the checked length and the optional times and media type of a memory sample.
 */
#include "filter/framework/sample.h"

namespace kovalmo::fw {

HRESULT MemorySample::SetActualDataLength(int32_t length) {
  if (length < 0 || length > GetSize()) return E_INVALIDARG;
  length_ = length;
  return S_OK;
}

HRESULT MemorySample::GetTime(int64_t* start, int64_t* stop) const {
  if (!start_) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (start) *start = *start_;
  // A missing stop reads as one unit after the start: start 500 gives stop 501.
  if (stop) *stop = stop_.value_or(*start_ + 1);
  return S_OK;
}

// A stop without a start is dropped, so stop_ is never set alone.
HRESULT MemorySample::SetTime(const int64_t* start, const int64_t* stop) {
  start_ = start ? std::optional<int64_t>(*start) : std::nullopt;
  stop_ = (start && stop) ? std::optional<int64_t>(*stop) : std::nullopt;
  return S_OK;
}

HRESULT MemorySample::SetMediaType(const MediaType* type) {
  type_ = type ? std::optional<MediaType>(*type) : std::nullopt;
  return S_OK;
}

}  // namespace kovalmo::fw
