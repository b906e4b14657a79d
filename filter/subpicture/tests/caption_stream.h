// MPEG-2 streams with user-data units inserted, for the caption tests.
#pragma once

#include <cstdint>
#include <vector>

namespace kovalmo::test {

// Inserts a user-data unit with the next of `payloads` before the first
// slice of each picture of `stream`, until the payloads run out.
inline std::vector<uint8_t> WithUserData(const std::vector<uint8_t>& stream,
                                         const std::vector<std::vector<uint8_t>>& payloads) {
  std::vector<uint8_t> out;
  size_t next = 0;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (i + 3 < stream.size() && stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 &&
        stream[i + 3] == 0x01 && next < payloads.size()) {
      out.insert(out.end(), {0, 0, 1, 0xB2});
      out.insert(out.end(), payloads[next].begin(), payloads[next].end());
      ++next;
    }
    out.push_back(stream[i]);
  }
  return out;
}

// A caption block, other user data, a block one byte too big for the
// 32,768-byte Line 21 buffer, and a second caption block.
inline std::vector<std::vector<uint8_t>> MixedUserData() {
  std::vector<uint8_t> big(32765, 0xFF);
  big[0] = big[1] = 'C';
  return {{'C', 'C', 0x01, 0xF8, 0x94, 0x20}, {'G', 'A', '9', '4', 0x03, 0x41}, big,
          {'C', 'C', 0x01, 0xF8, 0x80, 0x80, 0xFE, 0x14}};
}

}  // namespace kovalmo::test
