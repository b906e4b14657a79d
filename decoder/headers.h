// Parsers for the sequence header, extensions, group of pictures header,
// picture header and user data. Each takes the unit payload (the bytes after
// the start-code value) and reads only the bytes it was given; missing bytes
// read as zero.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/delivery.h"
#include "decoder/diagnostics.h"
#include "decoder/stream_state.h"

namespace kovalmo {

// Returns 1 (and changes nothing) when the marker bit is missing, else 0.
int ParseSequenceHeader(StreamState& state, std::span<const uint8_t> unit);

// Returns 1 only when a sequence extension is rejected (not 4:2:0, a size
// extension, or no marker bit), after writing "bad extension\n" as an error.
int ParseExtension(StreamState& state, std::span<const uint8_t> unit, const Diagnostics& diagnostics);

// Always 0.
int ParsePictureHeader(StreamState& state, std::span<const uint8_t> unit);

// Fields of a group of pictures header; the decoder itself uses none of them.
struct GroupHeader {
  uint32_t timeCode = 0;  // 25 bits: drop flag, hours, minutes, marker, seconds, pictures
  int closedGop = 0;
  int brokenLink = 0;
};

// Always 0. Fills `group` when one is given.
int ParseGroupHeader(std::span<const uint8_t> unit, GroupHeader* group = nullptr);

// A user-data payload that begins "CC" is passed to `sink` from its start up
// to, not including, the next 00 00 01 (or the unit's end); other user data is
// ignored.
void HandleUserData(std::span<const uint8_t> unit, CaptionSink* sink);

}  // namespace kovalmo
