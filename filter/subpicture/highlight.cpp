/*
 * Converts highlight records to and from their 24-byte little-endian form, byte by byte, so the
 * result does not depend on the host's byte order. Parsing and serializing use the same offsets,
 * which must change together.
 */
#include "filter/subpicture/highlight.h"

namespace kovalmo {
namespace {

// Does no bounds check: the caller makes sure `at` + 1 is inside `b`. Bytes 34 12 give 0x1234.
uint16_t Le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, static_cast<uint16_t>(v));
  PutLe16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::optional<HighlightRecord> ParseHighlightRecord(std::span<const uint8_t> bytes) {
  // This one check covers every read below, the last being byte 23; bytes after the record are
  // ignored.
  if (bytes.size() < kHighlightRecordSize) return std::nullopt;
  HighlightRecord r;
  r.HLISS = Le16(bytes, 0);
  r.reserved = Le16(bytes, 2);
  r.StartPTM = Le32(bytes, 4);
  r.EndPTM = Le32(bytes, 8);
  r.StartX = Le16(bytes, 12);
  r.StartY = Le16(bytes, 14);
  r.StopX = Le16(bytes, 16);
  r.StopY = Le16(bytes, 18);
  for (size_t i = 0; i < 4; ++i) r.ColCon[i] = bytes[20 + i];
  return r;
}

std::array<uint8_t, kHighlightRecordSize> SerializeHighlightRecord(const HighlightRecord& r) {
  std::array<uint8_t, kHighlightRecordSize> out{};
  PutLe16(&out[0], r.HLISS);
  PutLe16(&out[2], r.reserved);
  PutLe32(&out[4], r.StartPTM);
  PutLe32(&out[8], r.EndPTM);
  PutLe16(&out[12], r.StartX);
  PutLe16(&out[14], r.StartY);
  PutLe16(&out[16], r.StopX);
  PutLe16(&out[18], r.StopY);
  // ColCon holds single bytes, so no byte order applies.
  for (size_t i = 0; i < 4; ++i) out[20 + i] = r.ColCon[i];
  return out;
}

}  // namespace kovalmo
