// Bit readers over one start-code unit: the bounded extractor used by the
// header parsers and the 32-bit bit window used by the slice decoder.
#pragma once

#include <cstdint>
#include <span>

namespace kovalmo {

// Units are never read beyond this byte index by ReadBits: a header field that
// lies past it cannot be read whole.
inline constexpr int kReadBitsByteLimit = 50;

// Returns the next `count` bits (0..32, most significant first) of `unit`
// starting at `bitPos` (bit 0 = MSB of byte 0) and advances `bitPos`.
// Extraction stops after a bit taken from byte 50 or later, or at the end of
// `unit`; bits that were not read are zero and do not advance `bitPos`.
uint32_t ReadBits(std::span<const uint8_t> unit, int count, int& bitPos);

// Left-aligned 32-bit window with 16-bit refills. `used` is 16 minus the number
// of valid bits (-16..16). The bytes behind `next` must stay readable until the
// reader has stopped: units are followed by zero padding (see scanner.h).
struct BitWindow {
  uint32_t window = 0;
  int32_t used = 0;
  const uint8_t* next = nullptr;

  // Slice start: the first two bytes fill the top 16 bits.
  void Load(const uint8_t* p) {
    window = static_cast<uint32_t>(p[0] << 24 | p[1] << 16);
    next = p + 2;
    used = 0;
  }
  // Ensures at least 16 valid bits.
  void Refill() {
    if (used > 0) {
      window |= static_cast<uint32_t>(next[0] << 8 | next[1]) << used;
      next += 2;
      used -= 16;
    }
  }
  uint32_t Peek(int n) const { return window >> (32 - n); }
  int32_t PeekSigned(int n) const { return static_cast<int32_t>(window) >> (32 - n); }
  void Skip(int n) {
    window <<= n;
    used += n;
  }
  uint32_t Get(int n) {
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // Shifts out 16 bits and loads the next 16 in the same step, so `used`
  // stays; for codes of 17 bits and more.
  void Skip16Reload() {
    window = (window << 16) | (static_cast<uint32_t>(next[0] << 8 | next[1]) << (used + 16));
    next += 2;
  }
};

}  // namespace kovalmo
