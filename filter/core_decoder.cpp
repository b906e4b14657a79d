#include "filter/core_decoder.h"

#include "decoder/decoder.h"
#include "decoder/delivery.h"

namespace kovalmo {

namespace {

class CoreDecoder : public PictureDecoder, private PictureSink {
 public:
  void Init(uint32_t cpuFlags, PictureDelivery& delivery) override {
    delivery_ = &delivery;
    decoder_.InitDecoder(cpuFlags);
    decoder_.SetPictureSink(this);
  }
  void Feed(std::span<const uint8_t> data, int64_t start, int64_t arrival,
            bool discontinuity) override {
    decoder_.Feed(data, start, arrival, discontinuity);
  }
  void Flush() override { decoder_.Flush(); }
  DecodedPicture* FindNewestShown() override { return decoder_.FindNewestShown(); }
  void SetCaptionSink(CaptionSink* sink) override { decoder_.SetCaptionSink(sink); }

 private:
  int DeliverStamped(DecodedPicture& picture) override {
    return delivery_ ? delivery_->DeliverStamped(picture) : 0;
  }

  Decoder decoder_;
  PictureDelivery* delivery_ = nullptr;
};

}  // namespace

std::unique_ptr<PictureDecoder> MakeCoreDecoder() { return std::make_unique<CoreDecoder>(); }

}  // namespace kovalmo
