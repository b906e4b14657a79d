/*
 * Connects the framework's pins to GStreamer pads. PoolAllocator hands out pool buffers wrapped as
 * BufferSample; the filter fills one and delivers it to PadDownstream, which takes the buffer back
 * out and pushes it, or gathers copies to push later in reverse order. A video pad gets its caps
 * and pool through DynamicQueryAccept, so that must succeed before GetBuffer can supply pictures.
 * A segment is held until caps are on the pad and goes out ahead of the next buffer. ElementClock
 * and BusEvents pass the element's clock and aspect changes along.
 */
#include "filter/gst/gst_adapters.h"

#include <algorithm>
#include <numeric>

#include "filter/gst/caps.h"
#include "filter/framework/media_type.h"
#include "filter/media_types.h"

GST_DEBUG_CATEGORY_STATIC(kovalmo_output_debug);
#define GST_CAT_DEFAULT kovalmo_output_debug

namespace kovalmo::gst {

using namespace fw;

namespace {

// Framework times count 100 ns units, GStreamer times count nanoseconds.
constexpr int64_t kNsPer100 = 100;
// Buffers beyond the downstream minimum when the sink sets no maximum:
// enough to keep a converter and a short queue busy; bounded, so that a
// stalled sink holds the decoder back instead of growing memory.
constexpr guint kExtraBuffers = 6;
// Caption blocks are small and may wait in a queue while the pictures
// preroll; a second's worth of them fits.
constexpr guint kExtraCaptionBuffers = 63;

struct Rate {
  int64_t avgTimePerFrame;
  int num;
  int den;
};
// Frame durations in 100 ns with their exact fractions, since the rounded duration cannot give the
// fraction back: 1001/30000 s is 333666.67 units, listed as 333667. CapsFromVideoType looks for an
// exact match.
constexpr Rate kRates[] = {
    {417084, 24000, 1001}, {416666, 24, 1},       {400000, 25, 1}, {333667, 30000, 1001},
    {333333, 30, 1},       {200000, 50, 1},       {166833, 60000, 1001}, {166667, 60, 1},
};

}  // namespace

// Takes over the caller's reference to the buffer. If mapping fails, the cleared map_ tells the
// destructor and Take that there is nothing to unmap.
BufferSample::BufferSample(GstBuffer* buffer) : buffer_(buffer) {
  if (!gst_buffer_map(buffer_, &map_, GST_MAP_WRITE)) map_ = GstMapInfo{};
}

// After Take buffer_ is null and nothing is left to release; otherwise dropping the reference lets
// a pooled buffer return to its pool.
BufferSample::~BufferSample() {
  if (!buffer_) return;
  if (map_.memory) gst_buffer_unmap(buffer_, &map_);
  gst_buffer_unref(buffer_);
}

HRESULT BufferSample::SetActualDataLength(int32_t length) {
  if (length < 0 || length > GetSize()) return E_INVALIDARG;
  length_ = length;
  return S_OK;
}

HRESULT BufferSample::GetTime(int64_t* start, int64_t* stop) const {
  if (!start_) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (start) *start = *start_;
  if (stop) *stop = stop_.value_or(*start_);
  return S_OK;
}

HRESULT BufferSample::SetTime(const int64_t* start, const int64_t* stop) {
  start_ = start ? std::optional<int64_t>(*start) : std::nullopt;
  stop_ = (start && stop) ? std::optional<int64_t>(*stop) : std::nullopt;
  return S_OK;
}

HRESULT BufferSample::SetMediaType(const MediaType* type) {
  type_ = type ? std::optional<MediaType>(*type) : std::nullopt;
  return S_OK;
}

// Ends the sample's hold on the buffer and passes the reference to the caller, with the sample's
// length, times and flags written onto it. It unmaps first, since the buffer is resized and pushed
// afterwards.
GstBuffer* BufferSample::Take() {
  if (map_.memory) gst_buffer_unmap(buffer_, &map_);
  map_ = GstMapInfo{};
  GstBuffer* buffer = buffer_;
  buffer_ = nullptr;
  // A length of 0, meaning none was set, leaves the buffer at its full size.
  if (length_ > 0 && static_cast<gsize>(length_) < gst_buffer_get_size(buffer))
    gst_buffer_set_size(buffer, length_);
  if (start_) {
    // A negative start is clamped to 0, because GstClockTime is unsigned and would turn it into a
    // huge time. A start of 400000 becomes 40000000 ns, or 40 ms.
    GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(std::max<int64_t>(*start_, 0) * kNsPer100);
    if (stop_ && *stop_ > *start_)
      GST_BUFFER_DURATION(buffer) = static_cast<GstClockTime>((*stop_ - *start_) * kNsPer100);
  }
  // The field flags mean something only under caps of mixed interlacing,
  // whose progressive frames carry no INTERLACED flag.
  if (typeFlags_) {
    // Flags 0x0041 have no WEAVE bit and so give INTERLACED, TFF and RFF; flags 0 give INTERLACED
    // alone, a frame with its bottom field first.
    if (!(*typeFlags_ & AM_VIDEO_FLAG_WEAVE)) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
    if (*typeFlags_ & AM_VIDEO_FLAG_FIELD1FIRST) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
    if (*typeFlags_ & AM_VIDEO_FLAG_REPEAT_FIELD) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_RFF);
  }
  return buffer;
}

HRESULT PoolAllocator::SetProperties(const AllocatorProperties& request,
                                     AllocatorProperties* actual) {
  std::lock_guard guard(lock_);
  requested_ = request;
  *actual = request;
  // Without plain_ the request is only recorded; the pool comes later through Use, once the
  // picture format is known.
  if (!plain_) return S_OK;
  // At least one buffer, even for a request of 0; a request of 1 gives a pool of 1 to 64 buffers.
  const guint count = static_cast<guint>(std::max(request.cBuffers, 1));
  GstBufferPool* pool = gst_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, nullptr, static_cast<guint>(request.cbBuffer), count,
                                    count + kExtraCaptionBuffers);
  // gst_buffer_pool_set_config takes ownership of config even when it fails, so only the pool is
  // released here.
  if (!gst_buffer_pool_set_config(pool, config) || !gst_buffer_pool_set_active(pool, TRUE)) {
    gst_object_unref(pool);
    return E_FAIL;
  }
  UseLocked(pool);
  return S_OK;
}

HRESULT PoolAllocator::GetBuffer(SamplePtr* sample, const int64_t* start, const int64_t* stop,
                                 uint32_t flags) {
  GstBufferPool* pool = nullptr;
  {
    std::lock_guard guard(lock_);
    if (!pool_) return VFW_E_NOT_COMMITTED;
    // The extra reference keeps the pool alive during the wait if Use or Release drops it
    // meanwhile.
    pool = GST_BUFFER_POOL(gst_object_ref(pool_));
  }
  // The wait happens outside the lock, so that a flush or a state change
  // can set the pool flushing meanwhile.
  GstBufferPoolAcquireParams params{};
  if (flags & AM_GBF_NOWAIT) params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
  GstBuffer* buffer = nullptr;
  const GstFlowReturn flow = gst_buffer_pool_acquire_buffer(pool, &buffer, &params);
  if (flow != GST_FLOW_OK || !buffer) {
    gst_object_unref(pool);
    GST_DEBUG("no output buffer (%s)", gst_flow_get_name(flow));
    // With DONTWAIT an empty pool answers EOS, which becomes the timeout; a flushing or inactive
    // pool gives VFW_E_WRONG_STATE.
    return flow == GST_FLOW_EOS ? VFW_E_TIMEOUT : VFW_E_WRONG_STATE;
  }
  auto out = std::make_unique<BufferSample>(buffer);
  // The buffer could not be mapped; destroying the sample on return gives it back.
  if (!out->GetPointer()) {
    gst_object_unref(pool);
    return E_FAIL;
  }
  out->SetTime(start, stop);
  {
    std::lock_guard guard(lock_);
    // The new type goes on the first sample from the new pool, and only on that one. If the pool
    // was replaced during the wait, this buffer still has the old format and the type stays
    // pending.
    if (pendingType_ && pool == pool_) {
      out->SetMediaType(&*pendingType_);
      pendingType_.reset();
    }
  }
  gst_object_unref(pool);
  *sample = std::move(out);
  return S_OK;
}

// The state is remembered as well as applied, so that a pool installed during a flush starts out
// flushing too.
void PoolAllocator::SetFlushing(bool flushing) {
  std::lock_guard guard(lock_);
  flushing_ = flushing;
  if (pool_) gst_buffer_pool_set_flushing(pool_, flushing);
}

// Takes ownership of an active pool; `type` then travels on the next sample taken from it.
void PoolAllocator::Use(GstBufferPool* pool, const MediaType& type) {
  std::lock_guard guard(lock_);
  UseLocked(pool);
  pendingType_ = type;
}

// The caller must hold lock_. Buffers of the old pool that are still in use stay valid, and are
// freed when they come back to the inactive pool.
void PoolAllocator::UseLocked(GstBufferPool* pool) {
  if (pool_) {
    gst_buffer_pool_set_active(pool_, FALSE);
    gst_object_unref(pool_);
  }
  pool_ = pool;
  if (pool_ && flushing_) gst_buffer_pool_set_flushing(pool_, TRUE);
}

// GetBuffer then returns VFW_E_NOT_COMMITTED until another pool is installed.
void PoolAllocator::Release() {
  std::lock_guard guard(lock_);
  if (!pool_) return;
  gst_buffer_pool_set_active(pool_, FALSE);
  gst_object_unref(pool_);
  pool_ = nullptr;
}

PadDownstream::PadDownstream(GstElement* element, GstPad* pad, bool video, GstPad* streamStart)
    : element_(element), pad_(pad), video_(video), streamStart_(streamStart), allocator_(!video) {
  GST_DEBUG_CATEGORY_INIT(kovalmo_output_debug, "kovalmo-output", 0, "Kovalmo output pads");
}

HRESULT PadDownstream::QueryAccept(const MediaType& /*type*/) {
  // The pin's proposal is a template; the real format is agreed per
  // picture (DynamicQueryAccept). Accept when the peer takes our kind.
  GstCaps* ours = gst_pad_get_pad_template_caps(pad_);
  // An unlinked pad gets its own filter caps back and so counts as accepting.
  GstCaps* theirs = gst_pad_peer_query_caps(pad_, ours);
  const bool accepted = theirs && !gst_caps_is_empty(theirs);
  if (theirs) gst_caps_unref(theirs);
  gst_caps_unref(ours);
  return accepted ? S_OK : S_FALSE;
}

// Accepts only samples that PoolAllocator could have made, as it needs the GstBuffer inside. Take
// empties the sample, so its buffer is gone after this call whatever the result.
HRESULT PadDownstream::Receive(MediaSample& sample) {
  auto* ours = dynamic_cast<BufferSample*>(&sample);
  if (!ours) return E_INVALIDARG;
  if (!video_) EnsureFixedCaps();
  if (gathering_) {
    GstBuffer* buffer = ours->Take();
    // Counts every picture since the last push or drop, kept or not. A window with first 2 and
    // count 3 keeps pictures 2, 3 and 4.
    const size_t index = gatherIndex_++;
    if (index >= windowFirst_ && index - windowFirst_ < windowCount_)
      gathered_.push_back(gst_buffer_copy_deep(buffer));
    // Only the deep copy is kept, so the buffer returns to its bounded pool; holding on to the
    // originals could use the pool up and leave GetBuffer waiting.
    gst_buffer_unref(buffer);
    return S_OK;
  }
  PushPendingSegment();
  const GstFlowReturn flow = gst_pad_push(pad_, ours->Take());
  // The caller sees only E_FAIL; the exact flow result is kept for TakeFlow.
  if (flow != GST_FLOW_OK) flow_ = flow;
  return flow == GST_FLOW_OK ? S_OK : E_FAIL;
}

// Switching off discards what has not been pushed, so PushGathered has to come first.
void PadDownstream::SetGathering(bool gathering) {
  if (!gathering) DropGathered();
  gathering_ = gathering;
}

void PadDownstream::SetGatherWindow(size_t first, size_t count) {
  windowFirst_ = first;
  windowCount_ = count;
}

// Pushes the kept pictures last to first and empties the list in any case. gst_pad_push consumes a
// buffer even when it fails; after a failure the remaining ones are released here.
GstFlowReturn PadDownstream::PushGathered() {
  PushPendingSegment();
  RestampGathered();
  GstFlowReturn flow = GST_FLOW_OK;
  for (auto it = gathered_.rbegin(); it != gathered_.rend(); ++it) {
    if (flow == GST_FLOW_OK)
      flow = gst_pad_push(pad_, *it);
    else
      gst_buffer_unref(*it);
  }
  gathered_.clear();
  gatherIndex_ = 0;
  return flow;
}

// The pictures gathered from one group are in display order, but where the
// container stamps pictures in decode order (AVI) or leaves some unstamped
// (program streams) their times are not. The group's times, sorted and
// kept apart by at least each picture's duration, belong to its pictures
// in display order; pushed latest first, they then fall steadily.
void PadDownstream::RestampGathered() {
  std::vector<GstClockTime> times;
  times.reserve(gathered_.size());
  for (GstBuffer* buffer : gathered_) {
    // One picture without a time leaves the whole group as it was, as nothing has been written
    // yet.
    if (!GST_BUFFER_PTS_IS_VALID(buffer)) return;
    times.push_back(GST_BUFFER_PTS(buffer));
  }
  std::sort(times.begin(), times.end());
  for (size_t i = 0; i < gathered_.size(); ++i) {
    if (i > 0) {
      const GstClockTime previous = GST_BUFFER_DURATION(gathered_[i - 1]);
      // Builds on the already corrected previous time, so shifts carry on: times of 0, 10 and 20
      // ms with durations of 40 ms become 0, 40 and 80 ms. Without a duration the gap is 1 ns.
      const GstClockTime earliest = times[i - 1] + (GST_CLOCK_TIME_IS_VALID(previous) ? previous : 1);
      times[i] = std::max(times[i], earliest);
    }
    GST_BUFFER_PTS(gathered_[i]) = times[i];
  }
}

void PadDownstream::DropGathered() {
  for (GstBuffer* buffer : gathered_) gst_buffer_unref(buffer);
  gathered_.clear();
  gatherIndex_ = 0;
}

HRESULT PadDownstream::BeginFlush() {
  // The pool flushes first, which wakes a thread waiting for a buffer in GetBuffer.
  allocator_.SetFlushing(true);
  return gst_pad_push_event(pad_, gst_event_new_flush_start()) ? S_OK : E_FAIL;
}

HRESULT PadDownstream::EndFlush() {
  // The flush stop goes out before the pool hands out buffers again, so no new picture reaches a
  // pad that is still flushing. TRUE resets the running time.
  const bool pushed = gst_pad_push_event(pad_, gst_event_new_flush_stop(TRUE));
  allocator_.SetFlushing(false);
  return pushed ? S_OK : E_FAIL;
}

HRESULT PadDownstream::EndOfStream() {
  // Gathered pictures must go out before EOS, as a pad takes no buffers after it.
  PushGathered();
  return gst_pad_push_event(pad_, gst_event_new_eos()) ? S_OK : E_FAIL;
}

// Switches the video pad to a new format in the order GStreamer requires: caps, then segment, then
// buffers from a pool of the new size. A refusal by the peer leaves the old pool in place.
HRESULT PadDownstream::DynamicQueryAccept(const MediaType& type) {
  if (!video_) return E_NOINTERFACE;
  GstVideoInfo info;
  GstCaps* caps = CapsFromVideoType(type, &info);
  if (!caps) return E_FAIL;
  HRESULT hr = S_OK;
  if (!gst_pad_peer_query_accept_caps(pad_, caps) || !gst_pad_push_event(pad_, gst_event_new_caps(caps)))
    hr = E_FAIL;
  if (hr == S_OK) {
    PushPendingSegment();
    if (GstBufferPool* pool = ConfigurePool(caps, info)) {
      allocator_.Use(pool, type);
    } else {
      // Buffers of the old size must not go out under the new caps.
      allocator_.Release();
      hr = E_FAIL;
    }
  }
  gst_caps_unref(caps);
  return hr;
}

// Returns an active pool owned by the caller, or null after posting a warning. From the peer's
// answer it uses only the buffer counts.
GstBufferPool* PadDownstream::ConfigurePool(GstCaps* caps, const GstVideoInfo& info) {
  guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&info));
  guint minBuffers = 1;
  guint maxBuffers = 0;
  GstQuery* query = gst_query_new_allocation(caps, TRUE);
  if (gst_pad_peer_query(pad_, query) && gst_query_get_n_allocation_pools(query) > 0) {
    GstBufferPool* offered = nullptr;
    guint offeredSize = 0;
    gst_query_parse_nth_allocation_pool(query, 0, &offered, &offeredSize, &minBuffers, &maxBuffers);
    // Parsing returned a reference of its own to the offered pool, which is not used.
    if (offered) gst_object_unref(offered);
  }
  gst_query_unref(query);

  // Pictures are written with rows of exactly width x 2 bytes, so the pool is
  // ours (plain system memory) whatever the sink offers.
  minBuffers = std::max(minBuffers, 1u);
  // A maximum of 0 means no limit and is replaced: a minimum of 3 gives at most 9 buffers. A
  // stated maximum is raised to the minimum when it is lower.
  maxBuffers = maxBuffers == 0 ? minBuffers + kExtraBuffers : std::max(maxBuffers, minBuffers);
  GstBufferPool* pool = gst_video_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, caps, size, minBuffers, maxBuffers);
  if (!gst_buffer_pool_set_config(pool, config) || !gst_buffer_pool_set_active(pool, TRUE)) {
    gst_object_unref(pool);
    GST_ELEMENT_WARNING(element_, RESOURCE, NO_SPACE_LEFT, ("Could not set up output buffers"),
                        (nullptr));
    return nullptr;
  }
  return pool;
}

// Before caps are set the segment only waits, because it has to follow them; a newer one replaces
// it. The lock is released first since PushPendingSegment takes it again.
void PadDownstream::SetSegment(const GstSegment& segment) {
  {
    std::lock_guard guard(segmentLock_);
    pendingSegment_ = segment;
  }
  if (gst_pad_has_current_caps(pad_)) PushPendingSegment();
}

// Prepares a pad whose format never changes, before its first buffer. A pad without a stream-start
// event of its own borrows the one from streamStart_, as that event must precede caps. The
// template caps must be fixed to serve in a caps event.
void PadDownstream::EnsureFixedCaps() {
  if (gst_pad_has_current_caps(pad_)) return;
  GstEvent* start = gst_pad_get_sticky_event(pad_, GST_EVENT_STREAM_START, 0);
  if (!start && streamStart_) start = gst_pad_get_sticky_event(streamStart_, GST_EVENT_STREAM_START, 0);
  if (start) gst_pad_push_event(pad_, start);
  GstCaps* caps = gst_pad_get_pad_template_caps(pad_);
  gst_pad_push_event(pad_, gst_event_new_caps(caps));
  gst_caps_unref(caps);
}

// Swapping under the lock sends each segment once; the push runs outside it, so downstream code
// never runs with segmentLock_ held.
void PadDownstream::PushPendingSegment() {
  std::optional<GstSegment> segment;
  {
    std::lock_guard guard(segmentLock_);
    segment.swap(pendingSegment_);
  }
  if (segment) gst_pad_push_event(pad_, gst_event_new_segment(&*segment));
}

// Reading resets the result to OK, so a failure is reported once.
GstFlowReturn PadDownstream::TakeFlow() {
  const GstFlowReturn flow = flow_;
  flow_ = GST_FLOW_OK;
  return flow;
}

// Fails while the element has no clock; otherwise converts nanoseconds to 100 ns units.
HRESULT ElementClock::GetTime(int64_t* time) {
  GstClock* clock = gst_element_get_clock(element_);
  if (!clock) return E_FAIL;
  *time = static_cast<int64_t>(gst_clock_get_time(clock)) / kNsPer100;
  gst_object_unref(clock);
  return S_OK;
}

// Posts the two aspect numbers as an element message on the bus; the message takes over the
// structure.
HRESULT BusEvents::NotifyEvent(int32_t code, intptr_t param1, intptr_t param2) {
  if (code != EC_ASPECT_CHANGED) return E_NOTIMPL;
  GstStructure* s = gst_structure_new(kAspectChangedMessage, "aspect-x", G_TYPE_UINT,
                                      static_cast<guint>(param1), "aspect-y", G_TYPE_UINT,
                                      static_cast<guint>(param2), nullptr);
  gst_element_post_message(element_, gst_message_new_element(GST_OBJECT(element_), s));
  return S_OK;
}

// Fills `info` and returns caps the caller must release, or null when the format block is too
// short or a dimension is 0. The height's sign tells only the row order, so its absolute value is
// used.
GstCaps* CapsFromVideoType(const MediaType& type, GstVideoInfo* info) {
  const auto vih = type.FormatAs<VideoInfoHeader2>();
  if (!vih) return nullptr;
  const int width = std::abs(vih->bmiHeader.biWidth);
  const int height = std::abs(vih->bmiHeader.biHeight);
  if (width <= 0 || height <= 0) return nullptr;
  gst_video_info_set_format(info, GST_VIDEO_FORMAT_YUY2, static_cast<guint>(width),
                            static_cast<guint>(height));
  int num = 0;
  int den = 1;
  for (const Rate& rate : kRates) {
    if (rate.avgTimePerFrame == vih->AvgTimePerFrame) {
      num = rate.num;
      den = rate.den;
    }
  }
  // An unlisted duration becomes a fraction over 10,000,000 units per second: 400001 gives
  // 10000000/400001. A duration of 0 stays 0/1, a variable rate.
  if (num == 0 && vih->AvgTimePerFrame > 0) {
    num = 10000000;
    den = static_cast<int>(vih->AvgTimePerFrame);
  }
  info->fps_n = num;
  info->fps_d = den;
  // Pictures of an interlaced sequence may be frames of two fields; each
  // buffer's flags say whether it is one, and in which order they show.
  if (vih->dwInterlaceFlags & AMINTERLACE_IsInterlaced) info->interlace_mode = GST_VIDEO_INTERLACE_MODE_MIXED;
  if (vih->dwControlFlags & AMCONTROL_COLORINFO_PRESENT) {
    // The chroma siting is held in bits 8 to 11 of the control flags.
    const auto siting = static_cast<ChromaSiting>((vih->dwControlFlags >> 8) & 0xF);
    info->chroma_site =
        siting == ChromaSiting::Mpeg2 ? GST_VIDEO_CHROMA_SITE_MPEG2 : GST_VIDEO_CHROMA_SITE_JPEG;
  }
  // Pixel aspect from the picture aspect: (X / Y) / (width / height).
  const int64_t parN = static_cast<int64_t>(vih->dwPictAspectRatioX) * height;
  const int64_t parD = static_cast<int64_t>(vih->dwPictAspectRatioY) * width;
  // A 4:3 picture of 720x480 gives 1920 / 2160, reduced by 240 to 8/9. If either aspect number is
  // 0, the ratio set by gst_video_info_set_format stays.
  if (parN > 0 && parD > 0) {
    const int64_t g = std::gcd(parN, parD);
    info->par_n = static_cast<gint>(parN / g);
    info->par_d = static_cast<gint>(parD / g);
  }
  return gst_video_info_to_caps(info);
}

}  // namespace kovalmo::gst
