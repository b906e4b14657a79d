// Media samples: a buffer with its valid length, start/stop times, flags and
// an optional media type that announces a format change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "filter/framework/media_type.h"
#include "filter/framework/result.h"

namespace kovalmo::fw {

// Type-specific flags of a video sample (AM_SAMPLE2_PROPERTIES): how the two
// fields of its frame are shown. 0 is an interleaved frame, bottom field first.
inline constexpr uint32_t AM_VIDEO_FLAG_FIELD1FIRST = 0x0001;   // the top field first
inline constexpr uint32_t AM_VIDEO_FLAG_WEAVE = 0x0002;         // a progressive frame
inline constexpr uint32_t AM_VIDEO_FLAG_REPEAT_FIELD = 0x0040;  // the first field again after the second

class MediaSample {
 public:
  virtual ~MediaSample() = default;

  virtual uint8_t* GetPointer() = 0;
  virtual int32_t GetSize() const = 0;
  virtual int32_t GetActualDataLength() const = 0;
  virtual HRESULT SetActualDataLength(int32_t length) = 0;
  // VFW_E_SAMPLE_TIME_NOT_SET when the sample carries no start time.
  virtual HRESULT GetTime(int64_t* start, int64_t* stop) const = 0;
  virtual HRESULT SetTime(const int64_t* start, const int64_t* stop) = 0;
  virtual bool IsDiscontinuity() const = 0;
  // The attached media type, or null when the format did not change.
  virtual const MediaType* GetMediaType() const = 0;
  virtual HRESULT SetMediaType(const MediaType* type) = 0;
  // The AM_VIDEO_FLAG_* bits; none are set until the sample's producer sets them.
  virtual std::optional<uint32_t> GetTypeSpecificFlags() const = 0;
  virtual void SetTypeSpecificFlags(uint32_t flags) = 0;
};

// Releasing a sample is destroying it; the allocator behind it gets its
// buffer back.
using SamplePtr = std::unique_ptr<MediaSample>;

// A sample over memory it either owns or borrows (an upstream buffer that
// outlives the call it is passed to).
class MemorySample : public MediaSample {
 public:
  explicit MemorySample(size_t size) : owned_(size), data_(owned_) {}
  explicit MemorySample(std::span<uint8_t> borrowed) : data_(borrowed) {}

  uint8_t* GetPointer() override { return data_.data(); }
  int32_t GetSize() const override { return static_cast<int32_t>(data_.size()); }
  int32_t GetActualDataLength() const override { return length_; }
  HRESULT SetActualDataLength(int32_t length) override;
  HRESULT GetTime(int64_t* start, int64_t* stop) const override;
  HRESULT SetTime(const int64_t* start, const int64_t* stop) override;
  bool IsDiscontinuity() const override { return discontinuity_; }
  void SetDiscontinuity(bool on) { discontinuity_ = on; }
  const MediaType* GetMediaType() const override { return type_ ? &*type_ : nullptr; }
  HRESULT SetMediaType(const MediaType* type) override;
  std::optional<uint32_t> GetTypeSpecificFlags() const override { return typeFlags_; }
  void SetTypeSpecificFlags(uint32_t flags) override { typeFlags_ = flags; }

 private:
  std::vector<uint8_t> owned_;
  std::span<uint8_t> data_;
  int32_t length_ = 0;
  std::optional<int64_t> start_;
  std::optional<int64_t> stop_;
  bool discontinuity_ = false;
  std::optional<MediaType> type_;
  std::optional<uint32_t> typeFlags_;
};

}  // namespace kovalmo::fw
