#include "filter/video_input_pin.h"

#include <algorithm>
#include <optional>
#include <span>

#include "filter/decoder_filter.h"
#include "filter/media_types.h"

namespace kovalmo {

using namespace fw;

namespace {

constexpr int32_t kDvdPackSize = 2048;

// The elementary-stream payload of a DVD video pack: a 14-byte pack header
// without stuffing, then the video PES packet; empty when the pack is not
// laid out that way. A short PES packet is followed by a padding packet,
// whose start code and filler are no video.
std::span<const uint8_t> DvdPackPayload(std::span<const uint8_t> pack) {
  static constexpr uint8_t kPackStart[] = {0x00, 0x00, 0x01, 0xBA};
  static constexpr uint8_t kVideoPes[] = {0x00, 0x00, 0x01, 0xE0};
  if (pack.size() != kDvdPackSize) return {};
  if (!std::equal(std::begin(kPackStart), std::end(kPackStart), pack.begin())) return {};
  if (!std::equal(std::begin(kVideoPes), std::end(kVideoPes), pack.begin() + 14)) return {};
  const size_t packetEnd = std::min<size_t>(20 + (size_t{pack[18]} << 8 | pack[19]), pack.size());
  const size_t payloadStart = 23 + size_t{pack[22]};
  if (payloadStart >= packetEnd) return {};
  return pack.subspan(payloadStart, packetEnd - payloadStart);
}

}  // namespace

CVideoInputPin::CVideoInputPin(CDecoderFilter& filter, std::recursive_mutex& lock)
    : BaseInputPin(filter, lock, "Video In"), decoderFilter_(filter) {}

HRESULT CVideoInputPin::CheckMediaType(const MediaType& type) {
  const bool major =
      type.majortype == MEDIATYPE_Video || type.majortype == MEDIATYPE_DVD_ENCRYPTED_PACK;
  if (major && type.subtype == MEDIASUBTYPE_MPEG2_VIDEO && type.formattype == FORMAT_MPEG2_VIDEO)
    return S_OK;
  return S_FALSE;
}

HRESULT CVideoInputPin::GetMediaType(int position, MediaType* type) {
  switch (position) {
    case 0: *type = DvdPackVideoType(); return S_OK;
    case 1: *type = ElementaryVideoType(); return S_OK;
    default: return VFW_S_NO_MORE_ITEMS;
  }
}

HRESULT CVideoInputPin::Receive(MediaSample& sample) {
  std::lock_guard streaming(decoderFilter_.StreamingLock());
  const HRESULT checked = BaseInputPin::Receive(sample);
  if (checked != S_OK) return checked;
  const int32_t length = sample.GetActualDataLength();
  if (length <= 0) return S_OK;
  const bool discontinuity = sample.IsDiscontinuity();

  int64_t start = 0;
  int64_t stop = 0;
  const HRESULT timed = sample.GetTime(&start, &stop);
  const std::optional<int64_t> stamp =
      Succeeded(timed) ? std::optional<int64_t>(start) : std::nullopt;

  // The stream time at which the sample arrived. Without a clock there is
  // no such time; the sample's own time is the best stand-in.
  int64_t arrival = stamp.value_or(0);
  if (ReferenceClock* clock = filter_.Clock()) {
    int64_t now = 0;
    if (Succeeded(clock->GetTime(&now))) arrival = now - filter_.StartTime();
  }

  const std::span<const uint8_t> data(sample.GetPointer(), static_cast<size_t>(length));
  const MediaType& connection = ConnectionType();
  if (length == kDvdPackSize && connection.majortype == MEDIATYPE_DVD_ENCRYPTED_PACK) {
    const std::span<const uint8_t> payload = DvdPackPayload(data);
    if (!payload.empty()) decoderFilter_.FeedDecoder(payload, stamp, arrival, discontinuity);
    return S_OK;
  }
  if (connection.majortype == MEDIATYPE_Video) {
    decoderFilter_.FeedDecoder(data, stamp, arrival, discontinuity);
    return S_OK;
  }
  return timed;
}

HRESULT CVideoInputPin::BeginFlush() {
  std::lock_guard guard(lock_);
  const HRESULT hr = BaseInputPin::BeginFlush();
  if (Failed(hr)) return hr;
  if (CSubpictureInputPin* subpicture = decoderFilter_.SubpictureInput()) subpicture->ClearUnits();
  return decoderFilter_.VideoOutput()->DeliverBeginFlush();
}

HRESULT CVideoInputPin::EndFlush() {
  std::lock_guard guard(lock_);
  const HRESULT hr = BaseInputPin::EndFlush();
  if (Failed(hr)) return hr;
  return decoderFilter_.VideoOutput()->DeliverEndFlush();
}

HRESULT CVideoInputPin::EndOfStream() {
  std::lock_guard streaming(decoderFilter_.StreamingLock());
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  // The last reference picture waits for a successor that will not come.
  decoderFilter_.FlushDecoder();
  return decoderFilter_.VideoOutput()->DeliverEndOfStream();
}

HRESULT CVideoInputPin::SetProperty(const Guid& set, uint32_t id) {
  return set == AMPROPSETID_Pin && id == kPinCategory ? S_OK : S_FALSE;
}

HRESULT CVideoInputPin::GetProperty(const Guid& set, uint32_t id) { return SetProperty(set, id); }

HRESULT CVideoInputPin::QuerySupported(const Guid& set, uint32_t id) {
  return SetProperty(set, id);
}

}  // namespace kovalmo
