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

// A picture's length (90 kHz) from a sequence header in a video payload:
// nothing when the payload holds none or its frame rate is not one of
// MPEG-2's.
std::optional<int64_t> FrameTicks(std::span<const uint8_t> payload);

// How long the first picture that starts in a video payload stands (90 kHz):
// a frame picture that repeats its first field (3:2 pulldown) shows three
// fields, half a frame more than `frame`; any other picture, or one whose
// coding extension is not in this payload, `frame`.
int64_t FirstPictureTicks(std::span<const uint8_t> payload, int64_t frame);

// The data search information of a navigation pack; nothing when the block
// holds no DSI packet.
std::optional<dsi_t> ReadDsi(std::span<const uint8_t> block);

// One scan jump: how far to read on (sectors from the NAV pack, negative is
// backwards) and how long the picture shown before it stays (90 kHz).
struct ScanStep {
  int32_t sectors = 0;
  int64_t showTicks = 0;
};

// The jump at `rate` (above 1 or below 0: fast; between 0 and 1: slow)
// through a VOBU's search table. Each picture shows for about half a
// second of steps; a table without entries that far gives the neighbouring
// VOBU, or, where the DSI names none, no jump forwards (0: read on) and one
// sector back.
std::optional<ScanStep> ChooseScanStep(const vobu_sri_t& sri, double rate);

// Finds, over the video payloads of one VOBU fed in order, where its first
// picture ends: the offset, in the payload just fed, of the last byte of the
// start code that follows it (the next picture or the next group's
// headers; its 00 00 01 prefix may lie in an earlier payload). Making that
// a sequence end code and zeroing the rest leaves the first picture whole
// and lets the decoder take it alone.
class ReferencePictureEnd {
 public:
  std::optional<std::size_t> Feed(std::span<const uint8_t> payload);

 private:
  int zeros_ = 0;
  bool afterPrefix_ = false;
  int pictures_ = 0;
};

// A video pack (no time stamp) whose payload is a sequence end code, zeros
// after it: sent after a VOBU's last pack it makes a decoder show the
// reference picture it holds back for reordering, since nothing follows.
std::array<uint8_t, 2048> SequenceEndPack();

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

// The palette property: 16 AM_DVD_YUV entries from the program chain's
// 0x00YYCrCb colours, in the disc's byte order (reserved, Y, Cr, Cb), as a
// DVD navigator hands them on: the decoder reads the "U" byte as Cr.
std::array<uint8_t, 64> PaletteProperty(std::span<const uint32_t, 16> clut);

// 90 kHz ticks as nanoseconds, truncated to 100 ns first so that the time a
// buffer carries and a 90 kHz time in a highlight record name the same
// subpicture unit on the decoder's side.
constexpr uint64_t TicksToNs(int64_t ticks) {
  return ticks <= 0 ? 0 : static_cast<uint64_t>(ticks * 1000 / 9) * 100;
}

}  // namespace solvanta::dvd
