// Fakes of the framework interface, the decoder core and the conversion, so
// that tests drive the filter the way a graph would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filter/decoder_filter.h"
#include "filter/framework/allocator.h"
#include "filter/framework/graph.h"
#include "filter/media_types.h"
#include "filter/picture_decoder.h"

namespace kovalmo::test {

// Replaces what surrounds the filter with objects that record each call a test looks at and answer
// with preset values. FilterRig wires them together: the filter owns the decoder and converter,
// while the rig keeps raw pointers to both and owns the rest. Pictures a test puts in the decoder
// leave through the sink given to Init, are drawn by the converter and end up in the downstream
// pin's list. Decoder and video downstream write to one shared log, so a test can check the order
// of events across both. Pins must be connected before pictures can get through.
struct FeedCall {
  std::vector<uint8_t> data;
  std::optional<int64_t> start;
  int64_t arrival;
  bool discontinuity;
};

class FakeDecoder : public PictureDecoder {
 public:
  // Must run before a picture is delivered, since the sink pointer is null until then. Every call
  // adds an entry, which lets a test count initialisations.
  void Init(uint32_t cpuFlags, PictureSink& sink) override {
    initFlags.push_back(cpuFlags);
    sink_ = &sink;
  }
  void Feed(std::span<const uint8_t> data, std::optional<int64_t> start, int64_t arrival,
            bool discontinuity) override {
    // The bytes are copied because the span only views the caller's sample buffer.
    feeds.push_back({{data.begin(), data.end()}, start, arrival, discontinuity});
    log->push_back("feed");
    while (!queued.empty()) {
      DecodedPicture* picture = queued.front();
      // Taken off the queue before delivery, so a nested Feed could not deliver the same picture
      // twice.
      queued.pop_front();
      Deliver(*picture);
    }
  }
  void Flush() override {
    log->push_back("flush");
    // The held picture stays set, so another Flush delivers it again. "flush" is logged first and
    // therefore precedes the "receive" it causes.
    if (held) Deliver(*held);
  }
  DecodedPicture* FindNewestShown() override { return newest; }
  bool AtSequenceEnd() const override { return sequenceEnded; }
  void Discard() override { log->push_back("discard"); }
  void SetRunningTime(int64_t) override {}
  bool Refused(std::string*) const override { return false; }
  void SetDiagnostics(std::function<void(bool, std::string_view)>) override {}

  // Delivers as the core does; returns the late count.
  int Deliver(DecodedPicture& picture) {
    // Set before the sink runs, so a FindNewestShown call made during delivery already finds this
    // picture.
    newest = &picture;
    return sink_->DeliverStamped(picture);
  }

  std::vector<uint32_t> initFlags;
  std::vector<FeedCall> feeds;
  DecodedPicture* newest = nullptr;
  DecodedPicture* held = nullptr;
  bool sequenceEnded = false;
  std::deque<DecodedPicture*> queued;  // delivered by the next Feed
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

 private:
  PictureSink* sink_ = nullptr;
};

class FakeConverter : public PictureConverter {
 public:
  void SetColourControls(const ColourControls& controls) override { colours = controls; }
  ColourControls GetColourControls() const override { return colours; }
  // Records the output geometry, not the picture's, and writes no pixels.
  void Convert(const OutputBuffer& out, const DecodedPicture& picture) override {
    converted.push_back({out.outputWidth, out.outputHeight});
    lastPictureWidth = picture.width;
  }
  // No file is written; success is reported for any path.
  bool WriteSnapshot(const std::string& path, const OutputBuffer&, int width, int height) override {
    snapshots.push_back({path, width, height});
    return true;
  }

  struct Geometry {
    int width, height;
  };
  struct Snapshot {
    std::string path;
    int width, height;
  };
  ColourControls colours;
  std::vector<Geometry> converted;
  std::vector<Snapshot> snapshots;
  int lastPictureWidth = 0;
};

class FakeAllocator : public fw::MemAllocator {
 public:
  fw::HRESULT SetProperties(const fw::AllocatorProperties& request,
                            fw::AllocatorProperties* actual) override {
    // A preset failure returns before the grant or the caller's result is touched.
    if (fw::Failed(setPropertiesResult)) return setPropertiesResult;
    granted = request;
    // Only the size is overridden; count and alignment are granted as requested. With 829439
    // against a request for 829440, the video output pin's DecideBufferSize returns E_FAIL.
    if (grantedSize) granted.cbBuffer = *grantedSize;
    *actual = granted;
    return fw::S_OK;
  }
  fw::HRESULT Commit() override {
    committed = true;
    return fw::S_OK;
  }
  fw::HRESULT Decommit() override {
    committed = false;
    return fw::S_OK;
  }
  fw::HRESULT GetBuffer(fw::SamplePtr* sample, const int64_t*, const int64_t*,
                        uint32_t flags) override {
    lastFlags = flags;
    // Times out at once instead of waiting, whatever the flags say. The count is not raised when a
    // sample is released, so it is the number of calls that will still succeed.
    if (freeBuffers == 0) return fw::VFW_E_TIMEOUT;
    --freeBuffers;
    auto memory = std::make_unique<fw::MemorySample>(static_cast<size_t>(granted.cbBuffer));
    // Each queued type goes out with one sample, in order, the way a renderer announces a changed
    // format.
    if (!attachTypes.empty()) {
      memory->SetMediaType(&attachTypes.front());
      attachTypes.pop_front();
    }
    *sample = std::move(memory);
    return fw::S_OK;
  }

  fw::HRESULT setPropertiesResult = fw::S_OK;
  std::optional<int32_t> grantedSize;
  fw::AllocatorProperties granted;
  bool committed = false;
  int freeBuffers = 1000;
  uint32_t lastFlags = 0;
  std::deque<fw::MediaType> attachTypes;  // types the renderer attaches to samples
};

struct Received {
  int64_t start;
  int64_t stop;
  // Empty when the sample carried no media type, that is, when no format change was announced with
  // it.
  std::optional<fw::MediaType> type;
  std::optional<uint32_t> fieldFlags;
};

class FakeDownstream : public fw::DownstreamPin {
 public:
  fw::HRESULT QueryAccept(const fw::MediaType&) override { return fw::S_OK; }
  fw::MemAllocator* GetAllocator() override { return &allocator; }
  fw::HRESULT Receive(fw::MediaSample& sample) override {
    if (block) {
      // A promise can be set only once, so a second sample must not arrive while `block` is still
      // set, unless `entered` has been replaced.
      entered.set_value();
      block->wait();
    }
    Received r{};
    sample.GetTime(&r.start, &r.stop);
    if (const fw::MediaType* type = sample.GetMediaType()) r.type = *type;
    r.fieldFlags = sample.GetTypeSpecificFlags();
    // Recorded after the wait, so a picture being held is not in the list yet.
    received.push_back(r);
    if (log) log->push_back("receive");
    return fw::S_OK;
  }
  fw::HRESULT BeginFlush() override {
    ++beginFlushes;
    return fw::S_OK;
  }
  fw::HRESULT EndFlush() override {
    ++endFlushes;
    return fw::S_OK;
  }
  fw::HRESULT EndOfStream() override {
    if (log) log->push_back("eos");
    return fw::S_OK;
  }
  fw::HRESULT DynamicQueryAccept(const fw::MediaType&) override { return dynamicAccept; }

  FakeAllocator allocator;
  std::vector<Received> received;
  int beginFlushes = 0;
  int endFlushes = 0;
  // A failing value makes the video output pin send the picture without a new type and without
  // EC_ASPECT_CHANGED.
  fw::HRESULT dynamicAccept = fw::S_OK;
  // When set, Receive signals `entered` and waits for `block`, like a
  // renderer holding a paused picture.
  std::shared_future<void>* block = nullptr;
  std::promise<void> entered;
  std::shared_ptr<std::vector<std::string>> log;
};

class FakeEvents : public fw::EventSink {
 public:
  struct Event {
    int32_t code;
    intptr_t p1, p2;
  };
  fw::HRESULT NotifyEvent(int32_t code, intptr_t p1, intptr_t p2) override {
    events.push_back({code, p1, p2});
    return fw::S_OK;
  }
  std::vector<Event> events;
};

class FakeTicks : public fw::TickSource {
 public:
  uint32_t TickCount() override { return now; }
  uint32_t now = 5000;
};

// FilterRig does not install a clock. Without one, the video input pin uses the sample's own start
// time as arrival, or 0 when it has none.
class FakeClock : public fw::ReferenceClock {
 public:
  fw::HRESULT GetTime(int64_t* time) override {
    *time = now;
    return fw::S_OK;
  }
  int64_t now = 0;
};

// A filter with fakes around it; pins are connected on request.
struct FilterRig {
  FilterRig() {
    auto d = std::make_unique<FakeDecoder>();
    auto c = std::make_unique<FakeConverter>();
    // The raw pointers are taken before the move hands ownership to the filter; they are valid as
    // long as it lives.
    decoder = d.get();
    converter = c.get();
    filter = std::make_unique<CDecoderFilter>(std::move(d), std::move(c), &ticks);
    filter->JoinGraph(&events);
    videoOut.log = decoder->log;
  }

  void ConnectVideo(const fw::MediaType& input) {
    // ASSERT_EQ leaves only this helper when it fails; the calling test carries on.
    ASSERT_EQ(filter->VideoInput()->ReceiveConnection(input), fw::S_OK);
    ASSERT_EQ(filter->VideoOutput()->Connect(videoOut, nullptr), fw::S_OK);
  }
  void ConnectAll(const fw::MediaType& input) {
    ConnectVideo(input);
    ASSERT_EQ(filter->SubpictureInput()->ReceiveConnection(SubpictureType()), fw::S_OK);
    ASSERT_EQ(filter->Line21Output()->Connect(line21Out, nullptr), fw::S_OK);
  }

  DecodedPicture& Picture(int64_t pts, int width = 352, int height = 288, int aspect = 2,
                          int frameRate = 3) {
    // Each picture has its own allocation, so the returned reference stays valid when the vector
    // grows.
    auto& p = pictures.emplace_back(std::make_unique<DecodedPicture>());
    p->pts = pts;
    p->width = width;
    p->height = height;
    p->aspectRatioCode = aspect;
    p->frameRateCode = frameRate;
    return *p;
  }

  FakeTicks ticks;
  FakeEvents events;
  FakeDownstream videoOut;
  FakeDownstream line21Out;
  FakeDecoder* decoder = nullptr;
  FakeConverter* converter = nullptr;
  // Declared after the ticks, events and downstream pins, so that it is destroyed before them.
  std::unique_ptr<CDecoderFilter> filter;
  std::vector<std::unique_ptr<DecodedPicture>> pictures;
};

}  // namespace kovalmo::test
