// The framework interface on GStreamer: samples over GstBuffers, a buffer
// pool as the allocator, a src pad as the downstream pin, the element's
// clock and its bus.
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "filter/framework/allocator.h"
#include "filter/framework/graph.h"
#include "filter/framework/sample.h"

namespace kovalmo::gst {

// A writable output buffer taken from the pool.
class BufferSample : public fw::MediaSample {
 public:
  explicit BufferSample(GstBuffer* buffer);
  ~BufferSample() override;
  BufferSample(const BufferSample&) = delete;
  BufferSample& operator=(const BufferSample&) = delete;

  uint8_t* GetPointer() override { return map_.data; }
  int32_t GetSize() const override { return static_cast<int32_t>(map_.size); }
  int32_t GetActualDataLength() const override { return length_; }
  fw::HRESULT SetActualDataLength(int32_t length) override;
  fw::HRESULT GetTime(int64_t* start, int64_t* stop) const override;
  fw::HRESULT SetTime(const int64_t* start, const int64_t* stop) override;
  bool IsDiscontinuity() const override { return false; }
  const fw::MediaType* GetMediaType() const override { return type_ ? &*type_ : nullptr; }
  fw::HRESULT SetMediaType(const fw::MediaType* type) override;
  std::optional<uint32_t> GetTypeSpecificFlags() const override { return typeFlags_; }
  void SetTypeSpecificFlags(uint32_t flags) override { typeFlags_ = flags; }

  // Hands the buffer over, stamped, for pushing; the sample is empty after.
  GstBuffer* Take();

 private:
  GstBuffer* buffer_;
  GstMapInfo map_{};
  int32_t length_ = 0;
  std::optional<int64_t> start_;
  std::optional<int64_t> stop_;
  std::optional<fw::MediaType> type_;
  std::optional<uint32_t> typeFlags_;
};

// Buffers from a GstBufferPool configured for the negotiated caps; without
// AM_GBF_NOWAIT a request waits until a buffer comes back or the pool is
// set flushing. The first buffer after a (re)configuration carries the
// connection's media type, as a renderer attaches a changed format.
class PoolAllocator : public fw::MemAllocator {
 public:
  // A plain allocator makes its own pool of the requested buffers at
  // SetProperties; a video one waits for the caps (Use).
  explicit PoolAllocator(bool plain) : plain_(plain) {}
  ~PoolAllocator() override { Release(); }

  fw::HRESULT SetProperties(const fw::AllocatorProperties& request,
                            fw::AllocatorProperties* actual) override;
  fw::HRESULT Commit() override { return fw::S_OK; }
  fw::HRESULT Decommit() override { return fw::S_OK; }
  fw::HRESULT GetBuffer(fw::SamplePtr* sample, const int64_t* start, const int64_t* stop,
                        uint32_t flags) override;

  // Takes `pool` (already configured and active) for buffers of `type`.
  void Use(GstBufferPool* pool, const fw::MediaType& type);
  void Release();
  // While flushing, waiting requests return and new ones fail at once.
  void SetFlushing(bool flushing);

 private:
  void UseLocked(GstBufferPool* pool);

  const bool plain_;
  mutable std::mutex lock_;
  GstBufferPool* pool_ = nullptr;
  bool flushing_ = false;
  std::optional<fw::MediaType> pendingType_;
  fw::AllocatorProperties requested_;
};

// The peer of one of the element's src pads.
class PadDownstream : public fw::DownstreamPin {
 public:
  // `streamStart` is the pad whose stream-start event a later-requested pad
  // copies before its first caps.
  PadDownstream(GstElement* element, GstPad* pad, bool video, GstPad* streamStart = nullptr);
  ~PadDownstream() override { DropGathered(); }
  PadDownstream(const PadDownstream&) = delete;
  PadDownstream& operator=(const PadDownstream&) = delete;

  fw::HRESULT QueryAccept(const fw::MediaType& type) override;
  fw::MemAllocator* GetAllocator() override { return &allocator_; }
  fw::HRESULT Receive(fw::MediaSample& sample) override;
  fw::HRESULT BeginFlush() override;
  fw::HRESULT EndFlush() override;
  fw::HRESULT EndOfStream() override;
  fw::HRESULT DynamicQueryAccept(const fw::MediaType& type) override;

  GstPad* Pad() const { return pad_; }
  // A segment from upstream; goes out once caps are set.
  void SetSegment(const GstSegment& segment);
  // The flow of the last push (GST_FLOW_OK before any), then reset to OK.
  GstFlowReturn TakeFlow();
  void ReleasePool() { allocator_.Release(); }
  // Wakes a delivery waiting for a buffer and fails new ones until cleared.
  void SetFlushing(bool flushing) { allocator_.SetFlushing(flushing); }
  // While gathering (backwards play), received pictures are kept, copied out
  // of the pool, until PushGathered pushes them latest first.
  void SetGathering(bool gathering);
  // Pictures received while gathering are counted from 0 (again after each
  // push or drop); only those numbered first .. first + count - 1 are kept.
  void SetGatherWindow(size_t first, size_t count);
  GstFlowReturn PushGathered();
  void DropGathered();

 private:
  void PushPendingSegment();
  // Times of the gathered pictures rising in their display order.
  void RestampGathered();
  // Fixed caps (and the stream start before them) on a pad that has none.
  void EnsureFixedCaps();
  // A new active pool for `caps`, sized after the peer's allocation answer.
  GstBufferPool* ConfigurePool(GstCaps* caps, const GstVideoInfo& info);

  GstElement* element_;
  GstPad* pad_;
  bool video_;
  GstPad* streamStart_;
  PoolAllocator allocator_;
  std::mutex segmentLock_;
  std::optional<GstSegment> pendingSegment_;
  GstFlowReturn flow_ = GST_FLOW_OK;
  bool gathering_ = false;
  std::vector<GstBuffer*> gathered_;
  size_t gatherIndex_ = 0;
  size_t windowFirst_ = 0;
  size_t windowCount_ = SIZE_MAX;
};

// The element's clock in 100 ns.
class ElementClock : public fw::ReferenceClock {
 public:
  explicit ElementClock(GstElement* element) : element_(element) {}
  fw::HRESULT GetTime(int64_t* time) override;

 private:
  GstElement* element_;
};

// Graph events as element messages on the bus.
class BusEvents : public fw::EventSink {
 public:
  explicit BusEvents(GstElement* element) : element_(element) {}
  fw::HRESULT NotifyEvent(int32_t code, intptr_t param1, intptr_t param2) override;

 private:
  GstElement* element_;
};

// Caps for a YUY2 VIDEOINFOHEADER2 media type; null when the type has none.
GstCaps* CapsFromVideoType(const fw::MediaType& type, GstVideoInfo* info);

}  // namespace kovalmo::gst
