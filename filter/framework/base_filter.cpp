/*
 * Implements the shared behaviour of filters and their pins. A filter's state change walks its
 * connected pins: leaving Stopped activates them, which commits an output pin's allocator, and
 * Stop deactivates them again. An output pin must connect first, since Connect stores the peer and
 * allocator that buffer requests and deliveries go through. An input pin tests each sample against
 * its connection, the filter's state and two atomic flags, for flushing and for a run-time error.
 */
#include "filter/framework/base_filter.h"

#include <chrono>
#include <utility>

namespace kovalmo::fw {

// Keeps the low 32 bits of the millisecond count, so it returns to zero after about 49.7 days;
// unsigned subtraction of two readings still gives the elapsed time across one wrap.
uint32_t SteadyTickSource::TickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

BasePin::BasePin(BaseFilter& filter, std::recursive_mutex& lock, std::string name,
                 PinDirection direction)
    : filter_(filter), lock_(lock), name_(std::move(name)), direction_(direction) {}

BaseInputPin::BaseInputPin(BaseFilter& filter, std::recursive_mutex& lock, std::string name)
    : BasePin(filter, lock, std::move(name), PinDirection::Input) {}

HRESULT BaseInputPin::ReceiveConnection(const MediaType& type) {
  std::lock_guard guard(lock_);
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (CheckMediaType(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  SetConnectionType(type);
  return S_OK;
}

// The order decides which result wins: a stopped filter reports the wrong state even during a
// flush, and a flush hides a run-time error. Flushing gives S_FALSE, which Failed() does not
// catch, so callers must compare with S_OK.
HRESULT BaseInputPin::CheckStreaming() const {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  if (filter_.State() == FilterState::Stopped) return VFW_E_WRONG_STATE;
  if (flushing_) return S_FALSE;
  if (runtimeError_) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

HRESULT BaseInputPin::Receive(MediaSample& sample) {
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  if (const MediaType* type = sample.GetMediaType()) {
    if (CheckMediaType(*type) != S_OK) {
      // The refusal sticks: later samples get VFW_E_RUNTIME_ERROR from CheckStreaming until
      // EndFlush, Active or Inactive clears the flag.
      runtimeError_ = true;
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    SetConnectionType(*type);
  }
  return S_OK;
}

HRESULT BaseInputPin::BeginFlush() {
  flushing_ = true;
  return S_OK;
}

HRESULT BaseInputPin::EndFlush() {
  flushing_ = false;
  runtimeError_ = false;
  return S_OK;
}

HRESULT BaseInputPin::NewSegment(int64_t start, int64_t stop, double rate) {
  segmentStart_ = start;
  segmentStop_ = stop;
  segmentRate_ = rate;
  return S_OK;
}

// The call is virtual, so a derived pin's Inactive override also runs when the pin is activated.
HRESULT BaseInputPin::Active() { return Inactive(); }

HRESULT BaseInputPin::Inactive() {
  runtimeError_ = false;
  flushing_ = false;
  return S_OK;
}

BaseOutputPin::BaseOutputPin(BaseFilter& filter, std::recursive_mutex& lock, std::string name)
    : BasePin(filter, lock, std::move(name), PinDirection::Output) {}

HRESULT BaseOutputPin::Connect(DownstreamPin& peer, const MediaType* proposed) {
  std::lock_guard guard(lock_);
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  std::optional<MediaType> chosen;
  if (proposed) {
    if (CheckMediaType(*proposed) != S_OK || peer.QueryAccept(*proposed) != S_OK)
      return VFW_E_TYPE_NOT_ACCEPTED;
    chosen = *proposed;
  } else {
    MediaType type;
    // Any result but S_OK ends the list, VFW_S_NO_MORE_ITEMS included, although that is a success
    // code.
    for (int position = 0; GetMediaType(position, &type) == S_OK; ++position) {
      if (CheckMediaType(type) == S_OK && peer.QueryAccept(type) == S_OK) {
        chosen = type;
        break;
      }
    }
    if (!chosen) return VFW_E_TYPE_NOT_ACCEPTED;
  }
  MemAllocator* allocator = peer.GetAllocator();
  if (!allocator) return VFW_E_NO_ALLOCATOR;
  // Type and peer are set before DecideBufferSize so that an override can read them; if it fails,
  // Disconnect takes both back.
  SetConnectionType(*chosen);
  peer_ = &peer;
  const HRESULT hr = DecideBufferSize(*allocator);
  if (Failed(hr)) {
    Disconnect();
    return hr;
  }
  // Stored only once the buffers are agreed; until then Active and GetDeliveryBuffer return
  // VFW_E_NO_ALLOCATOR.
  allocator_ = allocator;
  return S_OK;
}

void BaseOutputPin::Disconnect() {
  BasePin::Disconnect();
  peer_ = nullptr;
  allocator_ = nullptr;
}

HRESULT BaseOutputPin::Active() {
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  return allocator_->Commit();
}

HRESULT BaseOutputPin::Inactive() {
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  return allocator_->Decommit();
}

HRESULT BaseOutputPin::GetDeliveryBuffer(SamplePtr* sample, const int64_t* start,
                                         const int64_t* stop, uint32_t flags) {
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  return allocator_->GetBuffer(sample, start, stop, flags);
}

HRESULT BaseOutputPin::Deliver(MediaSample& sample) {
  return peer_ ? peer_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverBeginFlush() {
  return peer_ ? peer_->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverEndFlush() {
  return peer_ ? peer_->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverEndOfStream() {
  return peer_ ? peer_->EndOfStream() : VFW_E_NOT_CONNECTED;
}

// Pins are deactivated while the old state still shows, and their results are ignored, so the
// filter ends up Stopped in every case.
HRESULT BaseFilter::Stop() {
  std::lock_guard guard(lock_);
  for (int n = 0; n < GetPinCount(); ++n) {
    BasePin* pin = GetPin(n);
    if (pin && pin->IsConnected()) pin->Inactive();
  }
  SetState(FilterState::Stopped);
  return S_OK;
}

HRESULT BaseFilter::Pause() {
  std::lock_guard guard(lock_);
  // From Running the pins are already active, so only the state changes.
  if (state_ == FilterState::Stopped) {
    for (int n = 0; n < GetPinCount(); ++n) {
      BasePin* pin = GetPin(n);
      if (!pin || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Active();
      if (Failed(hr)) return hr;
    }
  }
  SetState(FilterState::Paused);
  return S_OK;
}

HRESULT BaseFilter::Run(int64_t startTime) {
  std::lock_guard guard(lock_);
  if (state_ == FilterState::Stopped) {
    // Pause takes lock_ again, which works because the mutex is recursive. The start time is
    // stored before Running becomes visible.
    const HRESULT hr = Pause();
    if (Failed(hr)) return hr;
  }
  startTime_ = startTime;
  SetState(FilterState::Running);
  return S_OK;
}

HRESULT BaseFilter::NotifyEvent(int32_t code, intptr_t param1, intptr_t param2) {
  return events_ ? events_->NotifyEvent(code, param1, param2) : E_NOTIMPL;
}

}  // namespace kovalmo::fw
