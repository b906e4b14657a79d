// "SubPicture In": takes DVD subpicture packs. It accepts its connection and
// its samples; the subpicture units themselves are built elsewhere.
#pragma once

#include "filter/framework/base_filter.h"

namespace kovalmo {

class CSubpictureInputPin : public fw::BaseInputPin {
 public:
  CSubpictureInputPin(fw::BaseFilter& filter, std::recursive_mutex& lock);

  fw::HRESULT CheckMediaType(const fw::MediaType& type) override;
  fw::HRESULT GetMediaType(int position, fw::MediaType* type) override;
  fw::HRESULT Active() override;
  fw::HRESULT Receive(fw::MediaSample& sample) override;
  // Drops every subpicture unit in progress.
  void ClearUnits() {}
};

}  // namespace kovalmo
