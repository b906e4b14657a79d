// The allocator an output pin takes its samples from.
#pragma once

#include <cstdint>

#include "filter/framework/result.h"
#include "filter/framework/sample.h"

namespace kovalmo::fw {

struct AllocatorProperties {
  int32_t cBuffers = 0;
  int32_t cbBuffer = 0;
  int32_t cbAlign = 0;
  int32_t cbPrefix = 0;
};

// GetBuffer flag: fail at once instead of waiting for a buffer to come back.
inline constexpr uint32_t AM_GBF_NOWAIT = 4;

class MemAllocator {
 public:
  virtual ~MemAllocator() = default;
  // Asks for `request`; `actual` receives what the allocator granted.
  virtual HRESULT SetProperties(const AllocatorProperties& request,
                                AllocatorProperties* actual) = 0;
  virtual HRESULT Commit() = 0;
  virtual HRESULT Decommit() = 0;
  // A free buffer as a sample with the given times (either may be null);
  // with AM_GBF_NOWAIT, VFW_E_TIMEOUT when none is free.
  virtual HRESULT GetBuffer(SamplePtr* sample, const int64_t* start, const int64_t* stop,
                            uint32_t flags) = 0;
};

}  // namespace kovalmo::fw
