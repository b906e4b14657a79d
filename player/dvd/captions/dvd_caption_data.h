// The caption user data of DVD video: after the user-data start code, "CC",
// 0x01, 0xF8, an attribute byte (bit 7: field 1 comes first; bits 5..1: the
// number of groups; bit 0: one more field), then per field three bytes: a
// marker (0xFF field 1, 0xFE field 2) and the field's line 21 byte pair.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace solvanta::captions {

using BytePair = std::pair<uint8_t, uint8_t>;

// The field 1 byte pairs of one block, in order, as sent (parity bits
// kept). The block may start with the start code 00 00 01 B2 or at "CC".
// Anything that is not such a block gives nothing; a block that is cut
// short or turns to other bytes part way gives the pairs before that.
std::vector<BytePair> FieldOnePairs(std::span<const uint8_t> block);

}  // namespace solvanta::captions
