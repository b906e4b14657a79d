/*
 * Offers one caption format on the pin and answers S_FALSE to any other. The same major type and
 * subtype decide both directions, so the type the pin proposes passes its own check.
 */
#include "filter/line21_output_pin.h"

#include "filter/media_types.h"

namespace kovalmo {

using namespace fw;

CLine21OutputPin::CLine21OutputPin(BaseFilter& filter, std::recursive_mutex& lock)
    : BaseOutputPin(filter, lock, "Line21Out") {}

HRESULT CLine21OutputPin::CheckMediaType(const MediaType& type) {
  return type.majortype == MEDIATYPE_AUXLine21Data &&
                 type.subtype == MEDIASUBTYPE_Line21_BytePair
             ? S_OK
             : S_FALSE;
}

HRESULT CLine21OutputPin::GetMediaType(int position, MediaType* type) {
  if (position != 0) return VFW_S_NO_MORE_ITEMS;
  *type = Line21Type();
  return S_OK;
}

HRESULT CLine21OutputPin::DecideBufferSize(MemAllocator& allocator) {
  AllocatorProperties request{1, 32768, 1, 0};
  AllocatorProperties actual;
  allocator.SetProperties(request, &actual);
  // The granted properties decide, not the requested ones: fewer than one buffer or 32767 bytes
  // ends in E_FAIL.
  if (actual.cBuffers < 1 || actual.cbBuffer < 32768) return E_FAIL;
  return S_OK;
}

}  // namespace kovalmo
