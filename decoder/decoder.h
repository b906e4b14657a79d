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

  // Feeds one input sample. `startTime` (100 ns, 0 = none) becomes the running
  // time; `discontinuity` drops the partial unit and makes the decoder wait
  // for the next picture header. Returns the number of completed pictures.
  int Feed(std::span<const uint8_t> data, int64_t startTime = 0, int64_t arrivalTime = 0,
           bool discontinuity = false);

  // The presentation time (100 ns) a container gives the picture whose start
  // code comes first in the next Feed: that picture is shown at this time
  // (whatever its place in display order), and unstamped pictures after it
  // count on from it.
  void StampNextPicture(int64_t pts) { nextStamp_ = pts; }
  // Pictures delivered from now on count their times on from `pts`.
  void SetRunningTime(int64_t pts) { loop_.runningPts = pts; }
  // After a flush: drops every picture the decoder holds, undelivered, and
  // waits for the next picture header; nothing from before is shown or
  // predicted from again.
  void Discard();

  // End of input: decodes the unit still being collected and delivers the
  // pictures still waiting for their turn. Returns the completed pictures.
  int Flush();

  int HandleUnit(uint8_t code, std::span<const uint8_t> unit, uint8_t nextCode) override;

  // The shown picture delivered last (for re-delivery), or none.
  DecodedPicture* FindNewestShown() { return store_.FindNewestShown(); }

  // True when the input so far ends with a sequence end code: no picture
  // follows until a new sequence starts.
  bool AtSequenceEnd() const { return context_.unitCode == kSequenceEndCode; }

  void SetPictureSink(PictureSink* sink) { sink_ = sink; }
  void SetDiagnostics(DiagnosticSink sink) { diagnostics_.sink = std::move(sink); }
  void SetCaptionSink(CaptionSink* sink) { captions_ = sink; }

  // True once a sequence header was refused for its picture size.
  bool sizeRefused() const { return sizeRefused_; }
  // True until a sequence header the decoder accepts has been read.
  bool waitingForSequence() const { return loop_.waitingForSequence; }
  // Pictures that have had their turn in display order, shown or skipped.
  uint32_t picturesInDisplayOrder() const { return loop_.pictureCounter; }

 private:
  // Where the decode loop stands between units.
  struct DecodeLoop {
    bool waitingForSequence = true;
    bool waitingForPicture = false;
    bool pictureInProgress = false;
    bool skipThisPicture = false;
    int skipCount = 0;
    uint32_t pictureCounter = 0;
    int64_t runningPts = 0;   // 100 ns
    int64_t arrivalTime = 0;  // 100 ns
  };
  // The records of the picture store the decode loop holds.
  struct References {
    DecodedPicture* current = nullptr;
    DecodedPicture* older = nullptr;
    DecodedPicture* newer = nullptr;
    int width = 0;  // size of the sequence the references belong to
    int height = 0;
    bool firstFieldOpen = false;  // a first field waits for its second field
  };

  void SequenceHeader(std::span<const uint8_t> unit);
  void PictureHeader(std::span<const uint8_t> unit);
  void DecideSkip();
  bool StartPicture();
  void SetReferencePlanes();
  int EndPicture(uint8_t nextCode);
  void Deliver(DecodedPicture& picture);
  void DeliverHeldReference();
  void SetStamp(const DecodedPicture* record, std::optional<int64_t> stamp);
  void DropPictures();
  void CollectSlice(uint8_t code, std::span<const uint8_t> unit);
  void DecodeCollectedSlices();

  uint32_t cpuFlags_ = 0;
  DecoderContext context_;
  DecodeLoop loop_;
  StreamState state_;
  References refs_;
  PictureStore store_;
  const DspKernels* kernels_ = nullptr;
  SliceContext slice_;                          // slices decoded as they arrive
  std::unique_ptr<SliceThreads> sliceThreads_;  // or collected and decoded on several threads
  Diagnostics diagnostics_;
  PictureSink* sink_ = nullptr;
  CaptionSink* captions_ = nullptr;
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
