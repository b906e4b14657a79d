// Reading DVD-Video packs: which elementary stream a 2048-byte pack carries,
// its presentation time and where its payload lies; the navigation pack's
// presentation control data; the highlight record of a menu button.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <dvdread/nav_types.h>

namespace solvanta::dvd {

enum class PackStream { Video, Subpicture, Ac3, Dts, Lpcm, MpegAudio, Navigation, Padding, Other };

struct PackInfo {
  PackStream stream = PackStream::Other;
  int number = 0;                // stream number within its kind (substream 0x80 + n -> n)
  std::optional<int64_t> pts;    // 90 kHz, 33 bits
  std::size_t payloadOffset = 0;  // the elementary payload (substream headers skipped)
  std::size_t payloadSize = 0;
};

// The first PES packet of an MPEG-2 pack; nothing when the pack is not one
// or its lengths run outside the block.
std::optional<PackInfo> ParsePack(std::span<const uint8_t> block);

// The presentation control information of a navigation pack; nothing when
// the block holds no PCI packet.
std::optional<pci_t> ReadPci(std::span<const uint8_t> block);

// The 24-byte highlight record (AM_PROPERTY_SPHLI, little-endian) Kovalmo's
// subpicture input takes.
inline constexpr std::size_t kHighlightRecordSize = 24;
using HighlightBytes = std::array<uint8_t, kHighlightRecordSize>;

struct HighlightRecord {
  uint16_t status = 0;  // 0 = no highlight
  uint32_t startPtm = 0;
  uint32_t endPtm = 0;
  uint16_t startX = 0, startY = 0, stopX = 0, stopY = 0;
  std::array<uint8_t, 4> colCon{};

  HighlightBytes Serialize() const;
};

// The record for `button` (1-based) of the PCI's highlight data, selected or
// activated, with its times moved by `offset` (90 kHz). A button that does
// not exist, or a VOBU without highlight data, gives a record with status 0
// that switches the highlight off.
HighlightRecord ButtonHighlight(const pci_t& pci, int button, bool activated, int64_t offset);

// The palette property: 16 AM_DVD_YUV entries (reserved, Y, U, V) from the
// program chain's 0x00YYCrCb colours.
std::array<uint8_t, 64> PaletteProperty(std::span<const uint32_t, 16> clut);

// 90 kHz ticks as nanoseconds, truncated to 100 ns first so that the time a
// buffer carries and a 90 kHz time in a highlight record name the same
// subpicture unit on the decoder's side.
constexpr uint64_t TicksToNs(int64_t ticks) {
  return ticks <= 0 ? 0 : static_cast<uint64_t>(ticks * 1000 / 9) * 100;
}

}  // namespace solvanta::dvd
