#include "player/dvd/source/dvd_packs.h"

#include <algorithm>
#include <cmath>

#include <dvdread/nav_read.h>

namespace solvanta::dvd {
namespace {

constexpr std::size_t kPackHeaderSize = 14;

bool StartCodeAt(std::span<const uint8_t> b, std::size_t at) {
  return at + 4 <= b.size() && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1;
}

int64_t ReadPts(std::span<const uint8_t> b, std::size_t at) {
  return (static_cast<int64_t>(b[at] & 0x0E) << 29) | (static_cast<int64_t>(b[at + 1]) << 22) |
         (static_cast<int64_t>(b[at + 2] & 0xFE) << 14) | (static_cast<int64_t>(b[at + 3]) << 7) |
         (static_cast<int64_t>(b[at + 4]) >> 1);
}

// Start of the first PES packet after the pack header (and a system header).
std::optional<std::size_t> FirstPes(std::span<const uint8_t> b) {
  if (b.size() < kPackHeaderSize || !StartCodeAt(b, 0) || b[3] != 0xBA) return std::nullopt;
  if ((b[4] & 0xC0) != 0x40) return std::nullopt;  // MPEG-1 packs do not occur on DVDs
  std::size_t at = kPackHeaderSize + (b[13] & 7u);
  if (StartCodeAt(b, at) && b[at + 3] == 0xBB) {
    if (at + 6 > b.size()) return std::nullopt;
    at += 6 + (static_cast<std::size_t>(b[at + 4]) << 8 | b[at + 5]);
  }
  if (!StartCodeAt(b, at) || at + 6 > b.size()) return std::nullopt;
  return at;
}

}  // namespace

std::optional<PackInfo> ParsePack(std::span<const uint8_t> b) {
  const std::optional<std::size_t> pes = FirstPes(b);
  if (!pes) return std::nullopt;
  const std::size_t at = *pes;
  const uint8_t id = b[at + 3];
  const std::size_t end = at + 6 + (static_cast<std::size_t>(b[at + 4]) << 8 | b[at + 5]);
  if (end > b.size()) return std::nullopt;

  PackInfo info;
  if (id == 0xBE) {
    info.stream = PackStream::Padding;
    return info;
  }
  if (id == 0xBF) {
    info.stream = PackStream::Navigation;
    info.payloadOffset = at + 6;
    info.payloadSize = end - info.payloadOffset;
    return info;
  }
  const bool video = id == 0xE0;
  const bool mpegAudio = id >= 0xC0 && id <= 0xC7;
  if (!video && !mpegAudio && id != 0xBD) return info;

  // MPEG-2 PES header: flags, then the header data holding the PTS.
  if (at + 9 > end || (b[at + 6] & 0xC0) != 0x80) return std::nullopt;
  std::size_t payload = at + 9 + b[at + 8];
  if (payload > end) return std::nullopt;
  if ((b[at + 7] & 0x80) && b[at + 8] >= 5) info.pts = ReadPts(b, at + 9);

  if (video) {
    info.stream = PackStream::Video;
  } else if (mpegAudio) {
    info.stream = PackStream::MpegAudio;
    info.number = id - 0xC0;
  } else {
    if (payload >= end) return std::nullopt;
    const uint8_t sub = b[payload];
    // Substream headers: the id, then for AC-3 and DTS a frame count and a
    // first-access-unit pointer. LPCM keeps all but its frame count: the
    // LPCM decoder takes the first-access pointer and the sample format
    // (emphasis, quantization, rate, channels, dynamic range) from them.
    std::size_t header = 1;
    if (sub >= 0x20 && sub <= 0x3F) {
      info.stream = PackStream::Subpicture;
      info.number = sub - 0x20;
    } else if (sub >= 0x80 && sub <= 0x87) {
      info.stream = PackStream::Ac3;
      info.number = sub - 0x80;
      header = 4;
    } else if (sub >= 0x88 && sub <= 0x8F) {
      info.stream = PackStream::Dts;
      info.number = sub - 0x88;
      header = 4;
    } else if (sub >= 0xA0 && sub <= 0xA7) {
      info.stream = PackStream::Lpcm;
      info.number = sub - 0xA0;
      header = 2;
    } else {
      return info;
    }
    payload += header;
    if (payload > end) return std::nullopt;
  }
  info.payloadOffset = payload;
  info.payloadSize = end - payload;
  return info;
}

std::optional<pci_t> ReadPci(std::span<const uint8_t> b) {
  const std::optional<std::size_t> pes = FirstPes(b);
  if (!pes || b[*pes + 3] != 0xBF) return std::nullopt;
  const std::size_t at = *pes;
  const std::size_t end = at + 6 + (static_cast<std::size_t>(b[at + 4]) << 8 | b[at + 5]);
  // The PCI packet is 980 bytes: substream 0x00 and 979 bytes of PCI.
  if (end > b.size() || end - (at + 6) < 980 || b[at + 6] != 0x00) return std::nullopt;
  std::array<uint8_t, 979> raw{};
  std::copy(b.begin() + static_cast<std::ptrdiff_t>(at + 7),
            b.begin() + static_cast<std::ptrdiff_t>(at + 7 + raw.size()), raw.begin());
  pci_t pci{};
  navRead_PCI(&pci, raw.data());
  return pci;
}

std::optional<int64_t> FrameTicks(std::span<const uint8_t> payload) {
  // frame_rate_code 1..8: 24000/1001, 24, 25, 30000/1001, 30, 50, 60000/1001, 60.
  static constexpr int64_t kTicks[] = {0, 3754, 3750, 3600, 3003, 3000, 1800, 1502, 1500};
  for (std::size_t i = 0; i + 8 <= payload.size(); ++i) {
    if (payload[i] != 0 || payload[i + 1] != 0 || payload[i + 2] != 1 || payload[i + 3] != 0xB3) continue;
    const int code = payload[i + 7] & 0x0F;
    if (code >= 1 && code <= 8) return kTicks[code];
    return std::nullopt;
  }
  return std::nullopt;
}

int64_t FirstPictureTicks(std::span<const uint8_t> payload, int64_t frame) {
  const auto startCode = [&payload](std::size_t i) {
    return i + 3 < payload.size() && payload[i] == 0 && payload[i + 1] == 0 && payload[i + 2] == 1;
  };
  std::size_t i = 0;
  while (i < payload.size() && !(startCode(i) && payload[i + 3] == 0x00)) ++i;
  if (i == payload.size()) return frame;
  // The picture coding extension is the next start code after the picture
  // header (MPEG-1 pictures have none).
  i += 4;
  while (i < payload.size() && !startCode(i)) ++i;
  if (i + 8 > payload.size() || payload[i + 3] != 0xB5 || (payload[i + 4] >> 4) != 8) return frame;
  const bool framePicture = (payload[i + 6] & 0x03) == 3;
  const bool repeatFirstField = (payload[i + 7] & 0x02) != 0;
  return framePicture && repeatFirstField ? frame + frame / 2 : frame;
}

std::optional<dsi_t> ReadDsi(std::span<const uint8_t> b) {
  const std::optional<std::size_t> pes = FirstPes(b);
  if (!pes || b[*pes + 3] != 0xBF) return std::nullopt;
  // The DSI packet follows the PCI packet: stream 0xBF again, substream 0x01.
  const std::size_t at = *pes + 6 + (static_cast<std::size_t>(b[*pes + 4]) << 8 | b[*pes + 5]);
  if (at + 7 > b.size() || b[at] != 0 || b[at + 1] != 0 || b[at + 2] != 1 || b[at + 3] != 0xBF ||
      b[at + 6] != 0x01) {
    return std::nullopt;
  }
  const std::size_t end = at + 6 + (static_cast<std::size_t>(b[at + 4]) << 8 | b[at + 5]);
  // The DSI's fields take 1017 bytes; a packet cut short is no DSI.
  if (end > b.size() || end < at + 7 + 1017) return std::nullopt;
  // A packet longer than the DSI (the PCI packet before it cut short) holds
  // nothing more that is read.
  std::array<uint8_t, 1024> raw{};
  const std::size_t copied = std::min(end - (at + 7), raw.size());
  std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at + 7), copied, raw.begin());
  dsi_t dsi{};
  navRead_DSI(&dsi, raw.data());
  return dsi;
}

namespace {

// VOBU search table steps, in half seconds, in the order of the DSI's
// forward table (the backward table lists them the other way round).
constexpr std::array<int, 19> kForwardSteps = {240, 120, 60, 20, 15, 14, 13, 12, 11, 10,
                                               9,   8,   7,  6,  5,  4,  3,  2,  1};

bool Usable(uint32_t entry) {
  const uint32_t offset = entry & SRI_END_OF_CELL;
  return offset != 0 && offset != SRI_END_OF_CELL;
}

}  // namespace

std::optional<ScanStep> ChooseScanStep(const vobu_sri_t& sri, double rate) {
  if (rate == 0) return std::nullopt;
  const bool forward = rate > 0;
  const double speed = std::abs(rate);
  // Each picture shows for about half a second: the jump covers `speed`
  // half seconds, the largest step of the table not beyond it.
  const int wanted = std::max(1, static_cast<int>(std::lround(speed)));
  for (std::size_t i = 0; i < kForwardSteps.size(); ++i) {
    const int steps = kForwardSteps[i];
    if (steps > wanted) continue;
    const uint32_t entry = forward ? sri.fwda[i] : sri.bwda[kForwardSteps.size() - 1 - i];
    if (!Usable(entry)) continue;
    const auto sectors = static_cast<int32_t>(entry & SRI_END_OF_CELL);
    return ScanStep{forward ? sectors : -sectors,
                    static_cast<int64_t>(std::llround(steps * 45000.0 / speed))};
  }
  // Nothing that far within the cell: the neighbouring VOBU. At the cell's
  // end reading simply goes on into the next cell; at its start the sector
  // before the NAV pack lies in the previous cell's last VOBU.
  const uint32_t neighbour = forward ? sri.next_vobu : sri.prev_vobu;
  int32_t sectors = Usable(neighbour) ? static_cast<int32_t>(neighbour & SRI_END_OF_CELL) : (forward ? 0 : 1);
  return ScanStep{forward ? sectors : -sectors, static_cast<int64_t>(std::llround(45000.0 / speed))};
}

std::optional<std::size_t> ReferencePictureEnd::Feed(std::span<const uint8_t> payload) {
  for (std::size_t i = 0; i < payload.size(); ++i) {
    const uint8_t byte = payload[i];
    // A start code is 00 00 01 xx; `zeros_` counts the zero bytes before.
    if (afterPrefix_) {
      afterPrefix_ = false;
      // Picture start code, or a header that starts the next group.
      if (byte == 0x00 || byte == 0xB3 || byte == 0xB8 || byte == 0xB7) {
        if (byte == 0x00 && ++pictures_ == 1) continue;
        if (pictures_ >= 1) return i;
      }
      continue;
    }
    if (byte == 0x01 && zeros_ >= 2) afterPrefix_ = true;
    zeros_ = byte == 0 ? zeros_ + 1 : 0;
  }
  return std::nullopt;
}

std::array<uint8_t, 2048> SequenceEndPack() {
  std::array<uint8_t, 2048> b{};
  // Pack header: SCR 0, mux rate 10.08 Mbit/s, no stuffing.
  constexpr uint8_t kHeader[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
  std::copy(std::begin(kHeader), std::end(kHeader), b.begin());
  // The PES packet fills the pack: MPEG-2 flags, no PTS, no header data.
  constexpr std::size_t kLength = 2048 - kPackHeaderSize - 6;
  constexpr uint8_t kPes[] = {0, 0, 1, 0xE0, kLength >> 8, kLength & 0xFF, 0x81, 0x00, 0x00, 0, 0, 1, 0xB7};
  std::copy(std::begin(kPes), std::end(kPes), b.begin() + kPackHeaderSize);
  return b;
}

HighlightBytes HighlightRecord::Serialize() const {
  HighlightBytes out{};
  auto put16 = [&out](std::size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  put16(0, status);
  put32(4, startPtm);
  put32(8, endPtm);
  put16(12, startX);
  put16(14, startY);
  put16(16, stopX);
  put16(18, stopY);
  std::copy(colCon.begin(), colCon.end(), out.begin() + 20);
  return out;
}

HighlightRecord ButtonHighlight(const pci_t& pci, int button, bool activated, int64_t offset) {
  const hl_gi_t& gi = pci.hli.hl_gi;
  const auto moved = [offset](uint32_t ptm) {
    if (ptm == 0xFFFFFFFF) return ptm;
    const int64_t t = static_cast<int64_t>(ptm) + offset;
    return t <= 0 ? uint32_t{1} : static_cast<uint32_t>(t);
  };
  HighlightRecord record;
  // The decoder files a record under its start time, which must not be 0.
  record.startPtm = moved(gi.hli_s_ptm != 0 ? gi.hli_s_ptm : pci.pci_gi.vobu_s_ptm);
  record.endPtm = moved(gi.hli_e_ptm);
  if ((gi.hli_ss & 3) == 0 || button < 1 || button > gi.btn_ns || button > 36) return record;
  const btni_t& b = pci.hli.btnit[button - 1];
  if (b.btn_coln < 1 || b.btn_coln > 3) return record;
  const uint32_t colours = pci.hli.btn_colit.btn_coli[b.btn_coln - 1][activated ? 1 : 0];
  record.status = static_cast<uint16_t>(gi.hli_ss & 3);
  record.startX = static_cast<uint16_t>(b.x_start);
  record.stopX = static_cast<uint16_t>(b.x_end);
  record.startY = static_cast<uint16_t>(b.y_start);
  record.stopY = static_cast<uint16_t>(b.y_end);
  // Colour word: emphasis 2, emphasis 1, pattern, background colours, then
  // the contrasts in the same order; the record's nibbles pair them the same way.
  record.colCon = {static_cast<uint8_t>(colours >> 24), static_cast<uint8_t>(colours >> 16),
                   static_cast<uint8_t>(colours >> 8), static_cast<uint8_t>(colours)};
  return record;
}

std::array<uint8_t, 64> PaletteProperty(std::span<const uint32_t, 16> clut) {
  std::array<uint8_t, 64> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    out[4 * i + 1] = static_cast<uint8_t>(clut[i] >> 16);  // Y
    out[4 * i + 2] = static_cast<uint8_t>(clut[i] >> 8);   // Cr
    out[4 * i + 3] = static_cast<uint8_t>(clut[i]);        // Cb
  }
  return out;
}

}  // namespace solvanta::dvd
