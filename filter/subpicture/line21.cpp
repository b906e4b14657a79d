/*
 * Copies each caption block behind the start code into a buffer borrowed from the output, and
 * sends both as one sample.
 */
#include "filter/subpicture/line21.h"

#include <cstring>

namespace kovalmo {

void CaptionBlockWriter::DeliverCaptionBlock(std::span<const uint8_t> block) {
  if (!output_.IsConnected()) return;
  const std::span<uint8_t> buffer = output_.GetBufferNoWait();
  if (buffer.empty()) return;
  const size_t length = block.size() + sizeof kUserDataStartCode;
  if (buffer.size() < length) {
    // The buffer is already taken here, so it has to go back before the block is dropped.
    output_.ReleaseBuffer();
    return;
  }
  std::memcpy(buffer.data(), kUserDataStartCode, sizeof kUserDataStartCode);
  if (!block.empty()) std::memcpy(buffer.data() + sizeof kUserDataStartCode, block.data(), block.size());
  output_.DeliverBuffer(length);
}

}  // namespace kovalmo
