/*
 * Computes an MD5 digest over data that arrives in pieces of any size. Update counts the bytes,
 * keeps an incomplete 64-byte block in buffer_ and passes each full one to Block, which mixes it
 * into state_. HexDigest sends the padding through Update as well, so it changes the state and an
 * object yields one valid digest.
 */
#include "tools/md5.h"

#include <cmath>
#include <cstring>

namespace kovalmo {
namespace {

constexpr uint32_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// K[i] = floor(2^32 * abs(sin(i + 1))).
const std::array<uint32_t, 64>& Constants() {
  static const std::array<uint32_t, 64> k = [] {
    std::array<uint32_t, 64> t{};
    for (size_t i = 0; i < 64; ++i)
      t[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    return t;
  }();
  return k;
}

// n must lie between 1 and 31, since a shift by 32 is undefined; the kShifts values run from 4 to
// 23.
uint32_t Rotate(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Block(const uint8_t* block) {
  uint32_t m[16];
  // Words are built low byte first whatever the host's byte order: 01 02 03 04 becomes 0x04030201.
  for (size_t i = 0; i < 16; ++i)
    m[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
  const auto& k = Constants();
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (size_t i = 0; i < 64; ++i) {
    uint32_t f;
    size_t g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = b + Rotate(a + f + k[i] + m[g], kShifts[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(std::span<const uint8_t> data) {
  size_t used = length_ % 64;
  length_ += data.size();
  size_t pos = 0;
  if (used) {
    const size_t take = std::min(64 - used, data.size());
    std::memcpy(buffer_.data() + used, data.data(), take);
    pos = take;
    used += take;
    // The block is still incomplete, so it must not be hashed yet.
    if (used < 64) return;
    Block(buffer_.data());
  }
  for (; pos + 64 <= data.size(); pos += 64) Block(data.data() + pos);
  std::memcpy(buffer_.data(), data.data() + pos, data.size() - pos);
}

std::string Md5::HexDigest() {
  // Taken before the padding, because Update adds the padding bytes to length_.
  const uint64_t bits = length_ * 8;
  static const uint8_t kPad[64] = {0x80};
  // Pads with 0x80 and zeros until 8 bytes are missing from a block: length 3 takes 53 bytes to
  // reach 56, and length 56 takes 64 to reach 120. The tail then completes the block.
  Update(std::span<const uint8_t>(kPad, 1 + (119 - length_ % 64) % 64));
  uint8_t tail[8];
  for (size_t i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(tail);
  std::string hex;
  static const char kDigits[] = "0123456789abcdef";
  for (uint32_t word : state_)
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
  return hex;
}

}  // namespace kovalmo
