// Decoder: one MPEG-1/MPEG-2 video decoder. The unit handler decides what each
// start-code unit does, keeps the reference pictures, skips pictures when the
// output falls behind, and delivers pictures in display order with their
// presentation times and durations. All state lives in the object, so several
// decoders can run in one process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "decoder/delivery.h"
#include "decoder/diagnostics.h"
#include "decoder/headers.h"
#include "decoder/picture_store.h"
#include "decoder/scanner.h"
#include "decoder/slice.h"
#include "decoder/stream_state.h"

namespace kovalmo {

class SliceThreads;

class Decoder : public UnitHandler {
 public:
  // `sliceThreads` > 1 decodes the slices of each picture on that many
  // threads (worker threads of this object) when the picture is complete;
  // the pictures and their order of delivery are the same as with 1.
  explicit Decoder(uint32_t cpuFlags = 0, int sliceThreads = 1);
  ~Decoder() override;

  // Clears all state and the picture store and waits for a sequence header.
  void InitDecoder(uint32_t cpuFlags);

  // Feeds one input sample (see FeedInput); returns the completed pictures.
  int Feed(std::span<const uint8_t> data, int64_t startTime = 0, int64_t arrivalTime = 0,
           bool discontinuity = false) {
    const int completed = FeedInput(context_, *this, data, startTime, arrivalTime, discontinuity ? 1 : 0);
    nextStamp_.reset();
    return completed;
  }

  // The presentation time (100 ns) a container gives the picture whose start
  // code comes first in the next Feed: that picture is shown at this time
  // (whatever its place in display order), and unstamped pictures after it
  // count on from it.
  void StampNextPicture(int64_t pts) { nextStamp_ = pts; }
  // Pictures delivered from now on count their times on from `pts`.
  void SetRunningTime(int64_t pts) { context_.runningPts = pts; }
  // After a flush: drops every picture the decoder holds, undelivered, and
  // waits for the next picture header; nothing from before is shown or
  // predicted from again.
  void Discard();

  // End of input: decodes the unit still being collected and delivers the
  // pictures still waiting for their turn. Returns the completed pictures.
  int Flush();

  int HandleUnit(DecoderContext& ctx, uint8_t code, std::span<const uint8_t> unit) override;

  // The shown picture delivered last (for re-delivery), or none.
  DecodedPicture* FindNewestShown() { return store_.FindNewestShown(); }

  void SetPictureSink(PictureSink* sink) { sink_ = sink; }
  void SetDiagnostics(DiagnosticSink sink) { diagnostics_.sink = std::move(sink); }
  void SetCaptionSink(CaptionSink* sink) { captions_ = sink; }

  // True once a sequence header was refused for its picture size.
  bool sizeRefused() const { return sizeRefused_; }

  const DecoderContext& context() const { return context_; }
  DecoderContext& context() { return context_; }
  const StreamState& state() const { return state_; }

 private:
  void SequenceHeader(DecoderContext& ctx, std::span<const uint8_t> unit);
  void PictureHeader(DecoderContext& ctx, std::span<const uint8_t> unit);
  void DecideSkip(DecoderContext& ctx);
  bool StartPicture(DecoderContext& ctx);
  void SetReferencePlanes();
  int EndPicture(DecoderContext& ctx, uint8_t nextCode);
  void Deliver(DecoderContext& ctx, DecodedPicture& picture);
  void SetStamp(const DecodedPicture* record, std::optional<int64_t> stamp);
  void DropPictures();
  void CollectSlice(uint8_t code, std::span<const uint8_t> unit);
  void DecodeCollectedSlices();

  DecoderContext context_;
  StreamState state_;
  PictureStore store_;
  SliceKernels kernels_;
  std::unique_ptr<SliceThreads> sliceThreads_;  // none: slices are decoded as they arrive
  Diagnostics diagnostics_;
  PictureSink* sink_ = nullptr;
  CaptionSink* captions_ = nullptr;
  bool firstFieldOpen_ = false;  // a first field waits for its second field
  // Container times: given for the next picture start code, taken by it, by
  // its header, then by its record until the record is delivered.
  std::optional<int64_t> nextStamp_;
  std::optional<int64_t> headerStamp_;
  std::optional<int64_t> pictureStamp_;
  std::vector<std::pair<const DecodedPicture*, int64_t>> stamps_;
  bool sizeRefused_ = false;
  int refusedWidth_ = 0;
  int refusedHeight_ = 0;
};

}  // namespace kovalmo
