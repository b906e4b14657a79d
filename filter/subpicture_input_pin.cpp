#include "filter/subpicture_input_pin.h"

#include "filter/media_types.h"

namespace kovalmo {

using namespace fw;

CSubpictureInputPin::CSubpictureInputPin(BaseFilter& filter, std::recursive_mutex& lock)
    : BaseInputPin(filter, lock, "SubPicture In") {}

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

HRESULT CSubpictureInputPin::Receive(MediaSample& /*sample*/) { return S_OK; }

}  // namespace kovalmo
