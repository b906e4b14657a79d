// "SubPicture In": takes DVD subpicture packs and the DVD subpicture
// property set (palette, highlight, compositing) and draws the subpictures
// over the pictures the video output delivers.
#pragma once

#include <cstdint>
#include <span>

#include "filter/framework/base_filter.h"
#include "filter/picture_decoder.h"
#include "filter/subpicture/subpicture_input.h"

namespace kovalmo {

class CDecoderFilter;

class CSubpictureInputPin : public fw::BaseInputPin {
 public:
  CSubpictureInputPin(CDecoderFilter& filter, std::recursive_mutex& lock);

  fw::HRESULT CheckMediaType(const fw::MediaType& type) override;
  fw::HRESULT GetMediaType(int position, fw::MediaType* type) override;
  fw::HRESULT Active() override;
  fw::HRESULT Receive(fw::MediaSample& sample) override;
  fw::HRESULT BeginFlush() override;
  // Drops every subpicture unit in progress.
  void ClearUnits() { subpictures_.ClearUnits(); }

  // AM_KSPROPSETID_DvdSubPic on the pin.
  fw::HRESULT Set(const fw::Guid& set, uint32_t id, std::span<const uint8_t> data) {
    return subpictures_.Set(set, id, data);
  }
  fw::HRESULT Get(const fw::Guid& set, uint32_t id, std::span<uint8_t> data) const {
    return subpictures_.Get(set, id, data);
  }
  fw::HRESULT QuerySupported(const fw::Guid& set, uint32_t id) const {
    return subpictures_.QuerySupported(set, id);
  }

  // The overlay of a converted picture about to be delivered at time `t`.
  void DrawSubpictures(const OutputBuffer& out, int64_t t) {
    subpictures_.Draw({out.data, out.size}, out.outputWidth, out.outputHeight, t);
  }

 private:
  CDecoderFilter& decoderFilter_;
  SubpictureInput subpictures_;
};

}  // namespace kovalmo
