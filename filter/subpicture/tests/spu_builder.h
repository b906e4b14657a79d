// Hand-built subpicture units and the DVD packs that carry them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kovalmo::test {

using Bytes = std::vector<uint8_t>;
using Pack = std::array<uint8_t, 2048>;

// Writes run-length codes a nibble at a time, the shortest code per run.
class RleWriter {
 public:
  // Packs length and value into one number and writes it with as many nibbles as the length's
  // range needs. A run of 5 pixels of 2 gives 5 << 2 | 2 = 0x16, nibbles 1 and 6. The length must
  // be at least 1, since 0 means the rest of the line.
  void Run(int length, int value) {
    const unsigned code = static_cast<unsigned>(length) << 2 | static_cast<unsigned>(value);
    // Leading zero bits tell a decoder how wide the code is, so the limits are not simply where
    // the number stops fitting: 16 pixels of 0 give 0x40, which fits two nibbles but must be
    // written as 0 4 0.
    const int width = length >= 64 ? 4 : length >= 16 ? 3 : length >= 4 ? 2 : 1;  // length < 256
    for (int i = width - 1; i >= 0; --i) Nibble((code >> (4 * i)) & 15u);
  }
  // The 16-bit code with length 0: the rest of the line.
  void FillLine(int value) {
    for (unsigned n : {0u, 0u, 0u, static_cast<unsigned>(value)}) Nibble(n);
  }
  // Makes the next nibble open a new byte, because each line starts on a byte boundary. After an
  // odd number of nibbles the low half of the last byte stays zero; after an even number nothing
  // changes.
  void EndLine() { high_ = true; }
  const Bytes& bytes() const { return bytes_; }

 private:
  void Nibble(unsigned n) {
    if (high_) {
      bytes_.push_back(static_cast<uint8_t>(n << 4));
    } else {
      // Relies on high_ being true while bytes_ is empty, since there is no last byte to complete
      // then.
      bytes_.back() = static_cast<uint8_t>(bytes_.back() | n);
    }
    high_ = !high_;
  }
  Bytes bytes_;
  bool high_ = true;
};

// Both ends are inclusive, and each pair of 12-bit coordinates shares three bytes: columns 100 to
// 109 (0x064, 0x06D) become 06 40 6D.
inline Bytes SetArea(int x0, int x1, int y0, int y1) {
  return {0x05, static_cast<uint8_t>(x0 >> 4), static_cast<uint8_t>((x0 & 15) << 4 | x1 >> 8),
          static_cast<uint8_t>(x1), static_cast<uint8_t>(y0 >> 4),
          static_cast<uint8_t>((y0 & 15) << 4 | y1 >> 8), static_cast<uint8_t>(y1)};
}
// Offsets count from the start of the unit, so pixel data right behind the 4-byte header is at 4.
inline Bytes SetPixelAddresses(int top, int bottom) {
  return {0x06, static_cast<uint8_t>(top >> 8), static_cast<uint8_t>(top), static_cast<uint8_t>(bottom >> 8),
          static_cast<uint8_t>(bottom)};
}
// Nibbles for emphasis 2, emphasis 1, pattern, background.
inline Bytes SetColour(int e2, int e1, int p, int b) {
  return {0x03, static_cast<uint8_t>(e2 << 4 | e1), static_cast<uint8_t>(p << 4 | b)};
}
// Same nibble order as SetColour: contrasts 15, 8, 1, 0 are written as 04 F8 10.
inline Bytes SetContrast(int e2, int e1, int p, int b) {
  return {0x04, static_cast<uint8_t>(e2 << 4 | e1), static_cast<uint8_t>(p << 4 | b)};
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Sequence {
  uint16_t delay = 0;
  Bytes commands;  // 0xFF is appended
};

// [SPDSZ][SP_DCSQTA][pixel data][control sequences].
inline Bytes BuildSpu(const Bytes& pixels, const std::vector<Sequence>& sequences) {
  // Room for the unit size and the table offset, which are filled in last, once both are known.
  Bytes spu(4);
  spu.insert(spu.end(), pixels.begin(), pixels.end());
  const size_t table = spu.size();
  std::vector<size_t> starts;
  size_t at = table;
  for (const Sequence& s : sequences) {
    starts.push_back(at);
    // Four bytes of delay and link, the commands and the end byte. With the table at 4, a sequence
    // of one command takes 6 bytes and the next starts at 10.
    at += 4 + s.commands.size() + 1;
  }
  for (size_t i = 0; i < sequences.size(); ++i) {
    // The last sequence links to itself, which marks the end of the chain.
    const size_t next = i + 1 < sequences.size() ? starts[i + 1] : starts[i];
    spu.push_back(static_cast<uint8_t>(sequences[i].delay >> 8));
    spu.push_back(static_cast<uint8_t>(sequences[i].delay));
    spu.push_back(static_cast<uint8_t>(next >> 8));
    spu.push_back(static_cast<uint8_t>(next));
    spu.insert(spu.end(), sequences[i].commands.begin(), sequences[i].commands.end());
    spu.push_back(0xFF);
  }
  // Sizes and offsets have 16 bits, so a unit must not exceed 65,535 bytes.
  spu[0] = static_cast<uint8_t>(spu.size() >> 8);
  spu[1] = static_cast<uint8_t>(spu.size());
  spu[2] = static_cast<uint8_t>(table >> 8);
  spu[3] = static_cast<uint8_t>(table);
  return spu;
}

// One 2048-byte pack carrying `payload` on private stream 1, with a PTS
// (90 kHz) when given. Bytes after the PES packet are zero.
inline Pack MakePack(const Bytes& payload, std::optional<uint64_t> pts90k = std::nullopt,
                     uint8_t substream = 0x20, int stuffing = 0) {
  Pack pack{};
  pack[2] = 1;
  pack[3] = 0xBA;
  pack[4] = 0x44;
  // The low three bits hold the number of stuffing bytes, so stuffing must be 0 to 7.
  pack[13] = static_cast<uint8_t>(0xF8 | stuffing);
  for (int i = 0; i < stuffing; ++i) pack[static_cast<size_t>(14 + i)] = 0xFF;
  size_t at = 14 + static_cast<size_t>(stuffing);
  const size_t header = pts90k ? 5 : 0;
  // Counts what follows the length field: three bytes of flags and header length, the time stamp,
  // the substream number and the payload. A stamped payload of 100 bytes gives 3 + 5 + 1 + 100 =
  // 109.
  const size_t packetLength = 3 + header + 1 + payload.size();
  const Bytes pes = {0, 0, 1, 0xBD, static_cast<uint8_t>(packetLength >> 8), static_cast<uint8_t>(packetLength),
                     0x81, static_cast<uint8_t>(pts90k ? 0x80 : 0), static_cast<uint8_t>(header)};
  for (uint8_t b : pes) pack[at++] = b;
  if (pts90k) {
    const uint64_t p = *pts90k;
    // The 33-bit time is split into 3, 15 and 15 bits, each group closed by a marker bit of 1. For
    // 9000 the five bytes are 21 00 01 46 51.
    pack[at++] = static_cast<uint8_t>(0x21 | (p >> 29 & 0x0E));
    pack[at++] = static_cast<uint8_t>(p >> 22);
    pack[at++] = static_cast<uint8_t>(p >> 14 | 1);
    pack[at++] = static_cast<uint8_t>(p >> 7);
    pack[at++] = static_cast<uint8_t>(p << 1 | 1);
  }
  pack[at++] = substream;
  // The payload must fit in what is left of the 2048 bytes, as nothing here checks it.
  std::copy(payload.begin(), payload.end(), pack.begin() + static_cast<ptrdiff_t>(at));
  return pack;
}

// The packs of a unit: the first carries the time stamp, each carries at
// most `chunk` bytes.
inline std::vector<Pack> PackSpu(const Bytes& spu, uint64_t pts90k, size_t chunk = 2019) {
  std::vector<Pack> packs;
  // The default chunk fills a stamped pack exactly: 2048 - 14 - 9 - 5 - 1 = 2019.
  for (size_t at = 0; at < spu.size(); at += chunk) {
    const Bytes piece(spu.begin() + static_cast<ptrdiff_t>(at),
                      spu.begin() + static_cast<ptrdiff_t>(std::min(spu.size(), at + chunk)));
    packs.push_back(MakePack(piece, at == 0 ? std::optional<uint64_t>(pts90k) : std::nullopt));
  }
  return packs;
}

// One tick is 1000/9 units of 100 ns. Multiplying first keeps the precision: 90,000 ticks give
// exactly 10,000,000.
inline int64_t Ticks90kTo100ns(uint64_t pts90k) { return static_cast<int64_t>(pts90k * 1000 / 9); }

}  // namespace kovalmo::test
