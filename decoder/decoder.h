// Decoder: one MPEG-1/MPEG-2 video decoder. All state lives in the object, so
// several decoders can run in one process.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/diagnostics.h"
#include "decoder/headers.h"
#include "decoder/scanner.h"
#include "decoder/stream_state.h"

namespace kovalmo {

class Decoder : public UnitHandler {
 public:
  explicit Decoder(uint32_t cpuFlags = 0);

  // Clears all state and waits for a sequence header.
  void InitDecoder(uint32_t cpuFlags);

  // Feeds one input sample (see FeedInput); returns the completed pictures.
  int Feed(std::span<const uint8_t> data, int64_t startTime = 0, int64_t arrivalTime = 0,
           bool discontinuity = false) {
    return FeedInput(context_, *this, data, startTime, arrivalTime, discontinuity ? 1 : 0);
  }

  int HandleUnit(DecoderContext& ctx, uint8_t code, std::span<const uint8_t> unit) override;

  void SetDiagnostics(DiagnosticSink sink) { diagnostics_.sink = std::move(sink); }
  void SetCaptionSink(CaptionSink* sink) { captions_ = sink; }

  const DecoderContext& context() const { return context_; }
  const StreamState& state() const { return state_; }

 private:
  DecoderContext context_;
  StreamState state_;
  Diagnostics diagnostics_;
  CaptionSink* captions_ = nullptr;
};

}  // namespace kovalmo
