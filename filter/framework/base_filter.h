// Base filter and pins: connection, state changes, the input pin's streaming
// checks and flushing, the output pin's allocator and delivery. Filters
// derive from these and override what they do differently.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "filter/framework/allocator.h"
#include "filter/framework/graph.h"
#include "filter/framework/media_type.h"
#include "filter/framework/result.h"
#include "filter/framework/sample.h"

namespace kovalmo::fw {

enum class FilterState { Stopped, Paused, Running };
enum class PinDirection { Input, Output };

class BaseFilter;

class BasePin {
 public:
  BasePin(BaseFilter& filter, std::recursive_mutex& lock, std::string name, PinDirection direction);
  virtual ~BasePin() = default;
  BasePin(const BasePin&) = delete;
  BasePin& operator=(const BasePin&) = delete;

  const std::string& Name() const { return name_; }
  PinDirection Direction() const { return direction_; }
  bool IsConnected() const { return connectionType_.has_value(); }
  // The type of the current connection; only valid while connected.
  const MediaType& ConnectionType() const { return *connectionType_; }

  // S_OK accepts the type; anything else refuses it.
  virtual HRESULT CheckMediaType(const MediaType& type) = 0;
  // The type proposed at `position`; VFW_S_NO_MORE_ITEMS past the last.
  virtual HRESULT GetMediaType(int position, MediaType* type) = 0;
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  HRESULT QueryInternalConnections() const { return E_NOTIMPL; }
  virtual void Disconnect() { connectionType_.reset(); }

 protected:
  void SetConnectionType(const MediaType& type) { connectionType_ = type; }

  BaseFilter& filter_;
  std::recursive_mutex& lock_;

 private:
  std::string name_;
  PinDirection direction_;
  std::optional<MediaType> connectionType_;
};

class BaseInputPin : public BasePin {
 public:
  BaseInputPin(BaseFilter& filter, std::recursive_mutex& lock, std::string name);

  // The upstream pin connects with `type`.
  HRESULT ReceiveConnection(const MediaType& type);

  // Base checks of a sample: connected, not stopped, not flushing, no
  // run-time error; a media type carried by the sample is tested and adopted.
  virtual HRESULT Receive(MediaSample& sample);
  // Connected, not stopped, not flushing, no run-time error.
  HRESULT CheckStreaming() const;
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT EndOfStream() { return CheckStreaming(); }
  virtual HRESULT NewSegment(int64_t start, int64_t stop, double rate);
  // The last segment (100 ns; stop -1 when open).
  int64_t SegmentStart() const { return segmentStart_; }
  int64_t SegmentStop() const { return segmentStop_; }
  double SegmentRate() const { return segmentRate_; }
  // Both clear a flush or a run-time error left from the last run.
  HRESULT Active() override;
  HRESULT Inactive() override;

 private:
  std::atomic<bool> flushing_{false};
  std::atomic<bool> runtimeError_{false};
  std::atomic<int64_t> segmentStart_{0};
  std::atomic<int64_t> segmentStop_{-1};
  std::atomic<double> segmentRate_{1.0};
};

class BaseOutputPin : public BasePin {
 public:
  BaseOutputPin(BaseFilter& filter, std::recursive_mutex& lock, std::string name);

  // Connects to `peer` with `proposed`, or with the first of this pin's own
  // types that both sides accept; then agrees the buffers with the peer's
  // allocator (DecideBufferSize).
  HRESULT Connect(DownstreamPin& peer, const MediaType* proposed);
  void Disconnect() override;
  virtual HRESULT DecideBufferSize(MemAllocator& allocator) = 0;

  // Commits the allocator; VFW_E_NO_ALLOCATOR without one.
  HRESULT Active() override;
  HRESULT Inactive() override;

  HRESULT GetDeliveryBuffer(SamplePtr* sample, const int64_t* start, const int64_t* stop,
                            uint32_t flags);
  HRESULT Deliver(MediaSample& sample);
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverEndOfStream();

  DownstreamPin* Peer() const { return peer_; }

 private:
  DownstreamPin* peer_ = nullptr;
  MemAllocator* allocator_ = nullptr;
};

class BaseFilter {
 public:
  explicit BaseFilter(std::recursive_mutex& lock) : lock_(lock) {}
  virtual ~BaseFilter() = default;
  BaseFilter(const BaseFilter&) = delete;
  BaseFilter& operator=(const BaseFilter&) = delete;

  virtual int GetPinCount() = 0;
  virtual BasePin* GetPin(int n) = 0;

  // Base state changes: Stop deactivates every connected pin, Pause from
  // stopped activates them, Run pauses first when stopped.
  virtual HRESULT Stop();
  virtual HRESULT Pause();
  virtual HRESULT Run(int64_t startTime);

  FilterState State() const { return state_; }
  void SetSyncSource(ReferenceClock* clock) { clock_ = clock; }
  ReferenceClock* Clock() const { return clock_; }
  int64_t StartTime() const { return startTime_; }
  void JoinGraph(EventSink* events) { events_ = events; }
  HRESULT NotifyEvent(int32_t code, intptr_t param1, intptr_t param2);

 protected:
  void SetState(FilterState state) { state_ = state; }

  std::recursive_mutex& lock_;

 private:
  std::atomic<FilterState> state_{FilterState::Stopped};
  ReferenceClock* clock_ = nullptr;
  int64_t startTime_ = 0;
  EventSink* events_ = nullptr;
};

}  // namespace kovalmo::fw
