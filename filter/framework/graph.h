// What a filter sees of the graph around it: the downstream input pin it
// delivers to, the graph's event sink and the reference clock.
#pragma once

#include <cstdint>

#include "filter/framework/allocator.h"
#include "filter/framework/media_type.h"
#include "filter/framework/result.h"
#include "filter/framework/sample.h"

namespace kovalmo::fw {

// The input pin of the downstream filter an output pin is connected to.
class DownstreamPin {
 public:
  virtual ~DownstreamPin() = default;
  // S_OK when the pin takes `type` at connection time.
  virtual HRESULT QueryAccept(const MediaType& type) = 0;
  // The allocator the downstream pin offers for the connection.
  virtual MemAllocator* GetAllocator() = 0;
  virtual HRESULT Receive(MediaSample& sample) = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  virtual HRESULT EndOfStream() = 0;
  // A format change while streaming; E_NOINTERFACE when the pin cannot
  // change formats dynamically at all.
  virtual HRESULT DynamicQueryAccept(const MediaType& type) = 0;
};

// Graph event codes
inline constexpr int32_t EC_ASPECT_CHANGED = 0x1FE;

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual HRESULT NotifyEvent(int32_t code, intptr_t param1, intptr_t param2) = 0;
};

class ReferenceClock {
 public:
  virtual ~ReferenceClock() = default;
  // The clock's current time in 100 ns.
  virtual HRESULT GetTime(int64_t* time) = 0;
};

// The system tick counter in milliseconds (wraps at 2^32).
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint32_t TickCount() = 0;
};

// Ticks from the monotonic clock.
class SteadyTickSource : public TickSource {
 public:
  uint32_t TickCount() override;
};

}  // namespace kovalmo::fw
