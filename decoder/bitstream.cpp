/*
 * Gathers header bits one at a time and shifts a short read up to full width.
 */
#include "decoder/bitstream.h"

namespace kovalmo {

uint32_t ReadBits(std::span<const uint8_t> unit, int count, int& bitPos) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int byteIndex = bitPos >> 3;
    if (byteIndex >= static_cast<int>(unit.size())) {
      value <<= count - i;
      break;
    }
    const uint32_t bit = (unit[byteIndex] >> (7 - (bitPos & 7))) & 1u;
    value = (value << 1) | bit;
    ++bitPos;
    if (byteIndex >= kReadBitsByteLimit) {
      // Bit i is already in, so one place fewer remains than above.
      value <<= count - i - 1;
      break;
    }
  }
  return static_cast<uint32_t>(value);
}

}  // namespace kovalmo
