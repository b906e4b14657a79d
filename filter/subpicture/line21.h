// Closed captions out: each "CC" user-data block of the video stream goes
// out unchanged as one Line 21 sample, behind its user-data start code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/delivery.h"

namespace kovalmo {

// What the block writer needs of the Line 21 output.
class Line21Output {
 public:
  virtual ~Line21Output() = default;
  virtual bool IsConnected() const = 0;
  // A free sample buffer, taken without waiting; empty when none is free.
  virtual std::span<uint8_t> GetBufferNoWait() = 0;
  // Sends the buffer taken last with its first `length` bytes valid and no
  // time stamps, then gives it back whether or not it was taken.
  virtual void DeliverBuffer(size_t length) = 0;
  // Gives the buffer taken last back unsent.
  virtual void ReleaseBuffer() = 0;
};

// The user-data start code that leads every Line 21 sample.
inline constexpr uint8_t kUserDataStartCode[4] = {0x00, 0x00, 0x01, 0xB2};

class CaptionBlockWriter final : public CaptionSink {
 public:
  explicit CaptionBlockWriter(Line21Output& output) : output_(output) {}

  // Drops the block silently when the output is not connected, has no free
  // buffer or a buffer too small for it.
  void DeliverCaptionBlock(std::span<const uint8_t> block) override;

 private:
  Line21Output& output_;
};

}  // namespace kovalmo
