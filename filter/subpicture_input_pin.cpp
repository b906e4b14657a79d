#include "filter/subpicture_input_pin.h"

#include "filter/decoder_filter.h"
#include "filter/media_types.h"

namespace kovalmo {

using namespace fw;

CSubpictureInputPin::CSubpictureInputPin(CDecoderFilter& filter, std::recursive_mutex& lock)
    : BaseInputPin(filter, lock, "SubPicture In"),
      decoderFilter_(filter),
      // A new highlight redraws a still picture (at most every 200 ms).
      subpictures_([&filter] { filter.RedeliverLatestThrottled(); }) {}

HRESULT CSubpictureInputPin::CheckMediaType(const MediaType& type) {
  return type.majortype == MEDIATYPE_DVD_ENCRYPTED_PACK &&
                 type.subtype == MEDIASUBTYPE_DVD_SUBPICTURE
             ? S_OK
             : S_FALSE;
}

HRESULT CSubpictureInputPin::GetMediaType(int position, MediaType* type) {
  if (position != 0) return VFW_S_NO_MORE_ITEMS;
  *type = SubpictureType();
  return S_OK;
}

HRESULT CSubpictureInputPin::Active() {
  BaseInputPin::Active();
  ClearUnits();
  return S_OK;
}

// The base input-pin checks are not run: packs are taken in any state.
HRESULT CSubpictureInputPin::Receive(MediaSample& sample) {
  std::lock_guard streaming(decoderFilter_.StreamingLock());
  return subpictures_.Receive(sample);
}

HRESULT CSubpictureInputPin::BeginFlush() {
  std::lock_guard guard(lock_);
  const HRESULT hr = BaseInputPin::BeginFlush();
  if (Succeeded(hr)) ClearUnits();
  return hr;
}

}  // namespace kovalmo
