// Bit readers over one start-code unit: the bounded extractor used by the
// header parsers and the 64-bit bit window used by the slice decoder.
#pragma once

#include <cstdint>
#include <cstring>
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

// Left-aligned 64-bit window over a unit. `count` is the number of valid bits
// at the top of `window`; `next` is the first byte not yet counted, so the
// next unread bit is bit 8 * next - count. Refill loads eight bytes at `next`
// without a branch: the bytes behind `next` must stay readable (up to 15 bytes
// past the current position) until the reader has stopped, which the zero
// padding behind every unit provides (see scanner.h).
struct BitWindow {
  uint64_t window = 0;
  int32_t count = 0;
  const uint8_t* next = nullptr;

  // Slice start: the window is filled from `p`.
  void Load(const uint8_t* p) {
    window = 0;
    count = 0;
    next = p;
    Refill();
  }
  // Ensures at least 56 valid bits. The bits below `count` already equal the
  // ones the load brings, so OR-ing them in again changes nothing.
  void Refill() {
    window |= LoadBigEndian(next) >> count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  // Ensures at least 32 valid bits, loading only when fewer remain.
  void Need32() {
    if (count < 32) Refill();
  }
  // The top `n` bits, 1 <= n <= 32.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(window >> (64 - n)); }
  int32_t PeekSigned(int n) const { return static_cast<int32_t>(static_cast<int64_t>(window) >> (64 - n)); }
  void Skip(int n) {
    window <<= n;
    count -= n;
  }
  uint32_t Get(int n) {
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // The byte that holds the next unread bit.
  const uint8_t* Position() const { return next - ((count + 7) >> 3); }

 private:
  static uint64_t LoadBigEndian(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
  }
};

}  // namespace kovalmo
