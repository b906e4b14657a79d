// "Video In": takes MPEG-2 video as DVD packs or as a plain elementary
// stream and feeds it to the decoder core.
#pragma once

#include "filter/framework/base_filter.h"

namespace kovalmo {

class CDecoderFilter;

class CVideoInputPin : public fw::BaseInputPin {
 public:
  CVideoInputPin(CDecoderFilter& filter, std::recursive_mutex& lock);

  fw::HRESULT CheckMediaType(const fw::MediaType& type) override;
  fw::HRESULT GetMediaType(int position, fw::MediaType* type) override;
  fw::HRESULT Receive(fw::MediaSample& sample) override;
  fw::HRESULT BeginFlush() override;
  fw::HRESULT EndFlush() override;
  fw::HRESULT EndOfStream() override;

  // AMPROPSETID_Pin: only the pin category is acknowledged.
  fw::HRESULT SetProperty(const fw::Guid& set, uint32_t id);
  fw::HRESULT GetProperty(const fw::Guid& set, uint32_t id);
  fw::HRESULT QuerySupported(const fw::Guid& set, uint32_t id);

 private:
  CDecoderFilter& decoderFilter_;
};

}  // namespace kovalmo
