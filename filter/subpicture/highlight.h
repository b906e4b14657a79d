// The DVD button highlight record (AM_PROPERTY_SPHLI, 24 bytes, little-endian
// as the navigator hands it over).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kovalmo {

struct HighlightRecord {
  uint16_t HLISS = 0;     // highlight status; 0 = no highlight
  uint16_t reserved = 0;
  uint32_t StartPTM = 0;  // 90 kHz; 0xFFFFFFFF = no limit
  uint32_t EndPTM = 0;    // 90 kHz; 0xFFFFFFFF = no limit
  uint16_t StartX = 0, StartY = 0, StopX = 0, StopY = 0;
  // Colour and contrast nibbles: byte 0 emphasis 1 (low) / emphasis 2 (high)
  // colour, byte 1 background / pattern colour, bytes 2 and 3 the contrasts
  // in the same order.
  std::array<uint8_t, 4> ColCon{};

  friend constexpr bool operator==(const HighlightRecord&, const HighlightRecord&) = default;
};

inline constexpr size_t kHighlightRecordSize = 24;
inline constexpr uint32_t kNoPtmLimit = 0xFFFFFFFF;

// The record in `bytes`, or nothing when fewer than 24 bytes were given.
std::optional<HighlightRecord> ParseHighlightRecord(std::span<const uint8_t> bytes);

// The 24 bytes of `record`, the inverse of ParseHighlightRecord.
std::array<uint8_t, kHighlightRecordSize> SerializeHighlightRecord(const HighlightRecord& record);

// A 90 kHz presentation time in 100 ns units.
constexpr int64_t PtmTo100ns(uint32_t ptm) { return static_cast<int64_t>(ptm) * 10'000'000 / 90'000; }

}  // namespace kovalmo
