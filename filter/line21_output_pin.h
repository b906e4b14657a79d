// "Line21Out": the closed-caption user data of the video stream.
#pragma once

#include "filter/framework/base_filter.h"
#include "filter/subpicture/line21_pin_delivery.h"

namespace kovalmo {

class CLine21OutputPin : public fw::BaseOutputPin {
 public:
  CLine21OutputPin(fw::BaseFilter& filter, std::recursive_mutex& lock);

  fw::HRESULT CheckMediaType(const fw::MediaType& type) override;
  fw::HRESULT GetMediaType(int position, fw::MediaType* type) override;
  fw::HRESULT DecideBufferSize(fw::MemAllocator& allocator) override;
  fw::HRESULT Notify(int64_t /*late*/) { return fw::S_OK; }

  // Where the decoder core sends the "CC" user-data blocks of the stream.
  CaptionSink& Captions() { return captions_; }

 private:
  Line21PinDelivery output_{*this};
  CaptionBlockWriter captions_{output_};
};

}  // namespace kovalmo
