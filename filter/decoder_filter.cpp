/*
 * Connects the decoder to the filter's four pins and decides which thread may use it when. Stream
 * data enters through FeedDecoder, and finished pictures come back through DeliverPicture to the
 * video output; a highlight change or a repeat sends the newest shown picture the same way. Work
 * that may deliver runs inside Delivering, which takes deliveryLock_ and then storeLock_, and
 * OutsideStore lets the second go during calls to the output pin that may wait. The decoder is
 * initialised lazily, by Run or by the first call that needs it.
 */
#include "filter/decoder_filter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace kovalmo {

using namespace fw;

namespace {

bool IsFrameStepId(uint32_t id) { return id >= kFrameStepFirstId && id <= kFrameStepLastId; }

// Shown pictures re-delivered for a highlight change are at most this many
// milliseconds apart while the stream flows (its own pictures carry the new
// highlight soon enough).
constexpr uint32_t kRedeliverThrottleMs = 200;
constexpr size_t kMaxSnapshotPath = 259;

// Copies the bytes because the span need not be aligned for a 32-bit read. The index counts words,
// so index 3 reads bytes 12 to 15, and the caller must have checked the size.
uint32_t ReadWord(std::span<const uint8_t> data, size_t index) {
  uint32_t value = 0;
  std::memcpy(&value, data.data() + index * 4, 4);
  return value;
}

}  // namespace

// Without a tick source the filter uses its own. A supplied one is kept by reference and must
// outlive the filter.
CDecoderFilter::CDecoderFilter(std::unique_ptr<PictureDecoder> decoder,
                               std::unique_ptr<PictureConverter> converter, TickSource* ticks)
    : BaseFilter(filterLock_),
      decoder_(std::move(decoder)),
      converter_(std::move(converter)),
      ticks_(ticks ? *ticks : steadyTicks_) {}

// Destroys the pins while the filter they refer to is still whole, with the video input first;
// plain member destruction would run the other way, from line21Out_ back.
CDecoderFilter::~CDecoderFilter() {
  videoIn_.reset();
  videoOut_.reset();
  subpictureIn_.reset();
  line21Out_.reset();
}

// Tests each pin under the lock, so a second thread that also found the pins missing creates
// nothing twice.
void CDecoderFilter::CreatePins() {
  std::lock_guard guard(filterLock_);
  if (!videoIn_) videoIn_ = std::make_unique<CVideoInputPin>(*this, filterLock_);
  if (!videoOut_) videoOut_ = std::make_unique<CVideoOutputPin>(*this, filterLock_, *converter_);
  if (!subpictureIn_) subpictureIn_ = std::make_unique<CSubpictureInputPin>(*this, filterLock_);
  if (!line21Out_) {
    line21Out_ = std::make_unique<CLine21OutputPin>(*this, filterLock_);
    decoder_->SetCaptionSink(&line21Out_->Captions());
  }
  // Must come last: the release store pairs with the acquire load in GetPin, so a thread that sees
  // true also sees the finished pins.
  pinsCreated_.store(true, std::memory_order_release);
}

BasePin* CDecoderFilter::GetPin(int n) {
  if (!pinsCreated_.load(std::memory_order_acquire)) CreatePins();
  switch (n) {
    case kVideoIn: return videoIn_.get();
    case kSubpictureIn: return subpictureIn_.get();
    case kVideoOut: return videoOut_.get();
    case kLine21Out: return line21Out_.get();
    default: return nullptr;
  }
}

// The cast relies on GetPin returning this pin type for this index. Like the other typed getters,
// it creates the pins on first use.
CVideoInputPin* CDecoderFilter::VideoInput() {
  return static_cast<CVideoInputPin*>(GetPin(kVideoIn));
}
CSubpictureInputPin* CDecoderFilter::SubpictureInput() {
  return static_cast<CSubpictureInputPin*>(GetPin(kSubpictureIn));
}
CVideoOutputPin* CDecoderFilter::VideoOutput() {
  return static_cast<CVideoOutputPin*>(GetPin(kVideoOut));
}
CLine21OutputPin* CDecoderFilter::Line21Output() {
  return static_cast<CLine21OutputPin*>(GetPin(kLine21Out));
}

HRESULT CDecoderFilter::Stop() {
  std::lock_guard guard(filterLock_);
  if (State() == FilterState::Stopped) return S_OK;
  // Called only to create the pins, which are dereferenced directly below.
  GetPin(0);
  if (videoIn_->IsConnected() && subpictureIn_->IsConnected() && videoOut_->IsConnected() &&
      line21Out_->IsConnected()) {
    // The inputs go inactive before streamingLock_ is requested, and the output only once the lock
    // is held, when no other thread is working under it.
    videoIn_->Inactive();
    subpictureIn_->Inactive();
    std::lock_guard streaming(streamingLock_);
    videoOut_->Inactive();
    SetState(FilterState::Stopped);
  } else {
    SetState(FilterState::Stopped);
  }
  return S_OK;
}

HRESULT CDecoderFilter::Pause() {
  std::lock_guard guard(filterLock_);
  if (State() == FilterState::Paused) return S_OK;
  // With no video output connected, only the state changes and BaseFilter::Pause is not called.
  if (!VideoOutput()->IsConnected()) {
    SetState(FilterState::Paused);
    return S_OK;
  }
  if (State() == FilterState::Stopped) {
    // Waits for a sample in progress to finish.
    std::lock_guard streaming(streamingLock_);
  }
  return BaseFilter::Pause();
}

HRESULT CDecoderFilter::Run(int64_t startTime) {
  std::lock_guard guard(filterLock_);
  // Once initialised the decoder is the streaming thread's alone; a picture
  // waiting for an output buffer must not hold up the state change.
  if (!decoderInitialised_) {
    std::lock_guard store(storeLock_);
    EnsureDecoderInitialised();
  }
  return BaseFilter::Run(startTime);
}

void CDecoderFilter::EnsureDecoderInitialised() {
  if (decoderInitialised_) return;
  // The feature word is read only here, so setting it after initialisation no longer reaches the
  // decoder.
  decoder_->Init(cpuFeatureWord_, *this);
  decoderInitialised_ = true;
}

HRESULT CDecoderFilter::Set(const Guid& set, uint32_t id, std::span<const uint8_t> data) {
  if (set == KSPROPSETID_DecoderPrivate) {
    switch (id) {
      case kPrivateCpuFeatures:
        // Data that is too short is ignored, and the answer is S_FALSE even when the word was
        // stored.
        if (data.size() >= 4) cpuFeatureWord_ = ReadWord(data, 0);
        return S_FALSE;
      case kPrivateColourControls: {
        // Four words of 4 bytes each; Get demands the same 16.
        if (data.size() < 16) return E_INVALIDARG;
        const ColourControls controls{static_cast<int32_t>(ReadWord(data, 0)),
                                      static_cast<int32_t>(ReadWord(data, 1)),
                                      static_cast<int32_t>(ReadWord(data, 2)),
                                      static_cast<int32_t>(ReadWord(data, 3))};
        VideoOutput()->SetColourControls(controls);
        return S_OK;
      }
      case kPrivateSnapshot: {
        // The path ends at the first zero byte or, without one, at the end of the data. A length
        // of 259 is accepted; 0 and 260 are not.
        const auto end = std::find(data.begin(), data.end(), uint8_t{0});
        const size_t length = static_cast<size_t>(end - data.begin());
        if (length == 0 || length > kMaxSnapshotPath) return S_FALSE;
        TakeSnapshot(std::string(data.begin(), end));
        // The result does not tell whether a file was written; TakeSnapshot itself does.
        return S_FALSE;
      }
      default: return S_FALSE;
    }
  }
  // Frame step requests are only acknowledged by id; the data is not looked at.
  if (set == AM_KSPROPSETID_FrameStep) return IsFrameStepId(id) ? S_OK : S_FALSE;
  return S_FALSE;
}

HRESULT CDecoderFilter::Get(const Guid& set, uint32_t id, std::span<uint8_t> data) {
  if (set == KSPROPSETID_DecoderPrivate && id == kPrivateColourControls) {
    if (data.size() < 16) return E_INVALIDARG;
    const ColourControls controls = VideoOutput()->GetColourControls();
    const int32_t words[4] = {controls.Brightness, controls.Contrast, controls.CbShift, controls.CrShift};
    std::memcpy(data.data(), words, sizeof(words));
    return S_OK;
  }
  if (set == AM_KSPROPSETID_FrameStep) return IsFrameStepId(id) ? S_OK : S_FALSE;
  return S_FALSE;
}

HRESULT CDecoderFilter::QuerySupported(const Guid& /*set*/, uint32_t /*id*/) const { return S_OK; }

bool CDecoderFilter::TakeSnapshot(const std::string& path) {
  // Held until the file is written, because the picture belongs to the decoder's store. Leaving
  // deliveryLock_ alone lets a snapshot proceed while a delivery waits downstream.
  std::lock_guard store(storeLock_);
  DecodedPicture* picture = decoderInitialised_ ? decoder_->FindNewestShown() : nullptr;
  return picture && VideoOutput()->WriteSnapshot(*picture, path);
}

// Records which thread holds the store lock, so that OutsideStore can release it. Neither mutex is
// recursive: work must not call Delivering again, nor a method that locks storeLock_ itself, or
// the thread blocks on itself.
template <typename Work>
void CDecoderFilter::Delivering(Work work) {
  std::lock_guard delivery(deliveryLock_);
  std::unique_lock store(storeLock_);
  storeHolder_ = &store;
  storeHolderThread_ = std::this_thread::get_id();
  work();
  // Cleared while both locks are still held, since the pointer refers to a local that is about to
  // go.
  storeHolder_ = nullptr;
}

void CDecoderFilter::RedeliverLatest() {
  Delivering([this] { Redeliver(DeliveryKind::Repeat); });
}

void CDecoderFilter::RedeliverLatestThrottled() {
  Delivering([this] {
    if (!decoderInitialised_) return;
    // After the end of a sequence (a still) no picture of the stream comes
    // to show a new highlight: each change is redrawn at once.
    if (!decoder_->AtSequenceEnd() && ticks_.TickCount() - LastDeliveryTick() < kRedeliverThrottleMs)
      return;
    Redeliver(DeliveryKind::RepeatLater);
  });
}

// The caller must be inside Delivering. Nothing is sent when no picture has been shown yet.
void CDecoderFilter::Redeliver(DeliveryKind kind) {
  if (!decoderInitialised_) return;
  if (DecodedPicture* picture = decoder_->FindNewestShown())
    Stamped(*picture, [&] { return VideoOutput()->DeliverPicture(*picture, kind); });
}

void CDecoderFilter::FeedDecoder(std::span<const uint8_t> data, std::optional<int64_t> stamp,
                                 int64_t arrival, bool discontinuity) {
  Delivering([&] {
    EnsureDecoderInitialised();
    decoder_->Feed(data, stamp, arrival, discontinuity);
  });
}

void CDecoderFilter::DiscardDecoder() {
  Delivering([this] {
    if (decoderInitialised_) decoder_->Discard();
  });
}

void CDecoderFilter::SetRunningTime(int64_t pts) {
  Delivering([&] {
    EnsureDecoderInitialised();
    // Unlike a flush or discard, which skip an unused decoder, this initialises it first, so that
    // a later Init cannot follow the new time.
    decoder_->SetRunningTime(pts);
  });
}

// Before initialisation the answer is false and reason stays untouched.
bool CDecoderFilter::DecoderRefused(std::string* reason) {
  std::lock_guard store(storeLock_);
  return decoderInitialised_ && decoder_->Refused(reason);
}

void CDecoderFilter::SetDiagnostics(std::function<void(bool error, std::string_view line)> sink) {
  std::lock_guard store(storeLock_);
  decoder_->SetDiagnostics(std::move(sink));
}

void CDecoderFilter::FlushDecoder() {
  Delivering([this] {
    if (decoderInitialised_) decoder_->Flush();
  });
}

// On the delivering thread the store lock is dropped for the call and taken again before
// returning, so the decoder code further up the stack resumes with it held. deliveryLock_ stays
// held throughout, which keeps other deliveries from slipping in between. When no delivery is in
// progress on this thread, work simply runs.
template <typename Work>
HRESULT CDecoderFilter::OutsideStore(Work work) {
  // The caller holds storeLock_, so storeHolder_ is stable here.
  if (storeHolder_ && storeHolderThread_ == std::this_thread::get_id()) {
    storeHolder_->unlock();
    const HRESULT hr = work();
    storeHolder_->lock();
    return hr;
  }
  return work();
}

HRESULT CDecoderFilter::DeliverDownstream(MediaSample& sample) {
  return OutsideStore([&] { return VideoOutput()->Deliver(sample); });
}

HRESULT CDecoderFilter::AcquireOutputBuffer(SamplePtr* sample, const int64_t* start,
                                            const int64_t* stop, uint32_t flags) {
  return OutsideStore(
      [&] { return VideoOutput()->GetDeliveryBuffer(sample, start, stop, flags); });
}

// Stream marks a picture arriving from the decoder, as opposed to the repeats sent by Redeliver.
int CDecoderFilter::DeliverPicture(DecodedPicture& picture) {
  return VideoOutput()->DeliverPicture(picture, DeliveryKind::Stream);
}

}  // namespace kovalmo
