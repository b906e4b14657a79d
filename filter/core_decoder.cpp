#include "filter/core_decoder.h"

#include "decoder/decoder.h"

namespace kovalmo {

namespace {

class CoreDecoder : public PictureDecoder, private PictureSink {
 public:
  void Init(uint32_t cpuFlags, PictureSink& sink) override {
    sink_ = &sink;
    shown_ = 0;
    refusal_.clear();
    decoder_.InitDecoder(cpuFlags);
    decoder_.SetPictureSink(this);
  }
  void Feed(std::span<const uint8_t> data, std::optional<int64_t> stamp, int64_t arrival,
            bool discontinuity) override {
    if (stamp) decoder_.StampNextPicture(*stamp);
    decoder_.Feed(data, 0, arrival, discontinuity);
  }
  void Flush() override { decoder_.Flush(); }
  void Discard() override { decoder_.Discard(); }
  void SetRunningTime(int64_t pts) override { decoder_.SetRunningTime(pts); }
  bool Refused(std::string* reason) const override {
    // A sequence refused before any picture was shown (too large, or not
    // 4:2:0): nothing of the stream can be decoded. A refusal later on may
    // be damage the next sequence header mends.
    const bool refused = decoder_.sizeRefused() ||
                         (!refusal_.empty() && decoder_.waitingForSequence() && shown_ == 0);
    if (refused && reason) *reason = refusal_;
    return refused;
  }
  void SetDiagnostics(std::function<void(bool, std::string_view)> sink) override {
    decoder_.SetDiagnostics([this, sink = std::move(sink)](DiagnosticStream stream, std::string_view line) {
      if (stream == DiagnosticStream::Error) refusal_.assign(line.substr(0, line.find('\n')));
      if (sink) sink(stream == DiagnosticStream::Error, line);
    });
  }
  DecodedPicture* FindNewestShown() override { return decoder_.FindNewestShown(); }
  bool AtSequenceEnd() const override { return decoder_.AtSequenceEnd(); }
  void SetCaptionSink(CaptionSink* sink) override { decoder_.SetCaptionSink(sink); }

 private:
  // Counts the pictures shown on their way to the filter's sink.
  int DeliverStamped(DecodedPicture& picture) override {
    ++shown_;
    return sink_ ? sink_->DeliverStamped(picture) : 0;
  }

  Decoder decoder_;
  PictureSink* sink_ = nullptr;
  std::string refusal_;  // the last error line
  uint64_t shown_ = 0;   // pictures delivered since Init
};

}  // namespace

std::unique_ptr<PictureDecoder> MakeCoreDecoder() { return std::make_unique<CoreDecoder>(); }

}  // namespace kovalmo
