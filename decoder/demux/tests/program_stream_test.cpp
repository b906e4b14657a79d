/*
 * Builds small MPEG-1 and MPEG-2 program streams byte by byte and checks which bytes the
 * demultiplexer passes on. The helpers make packs, packets and counting payloads; Demux feeds the
 * joined stream in pieces of a given size and collects the output. A second test checks how a
 * program stream is told from an elementary one.
 */
#include "decoder/demux/program_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovalmo {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The low three bits of byte 13 give the stuffing length, here 2, so the pack takes 14 + 2 = 16
// bytes.
Bytes Mpeg2Pack() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8 | 2, 0xFF, 0xFF}; }
Bytes Mpeg1Pack() { return {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x91}; }

// A PES packet; MPEG-2 packets carry a PTS in a 5-byte header extension.
Bytes Packet(uint8_t id, const Bytes& payload, bool mpeg2) {
  // The MPEG-1 form has two stuffing bytes, a two-byte buffer size and a five-byte PTS, so its
  // payload starts at 6 + 9 = 15.
  Bytes header = mpeg2 ? Bytes{0x80, 0x80, 5, 0x21, 0, 1, 0, 1} : Bytes{0xFF, 0xFF, 0x40, 0x10, 0x21, 0, 1, 0, 1};
  // The length field leaves out the six bytes before it ends: 300 payload bytes after the MPEG-2
  // header give 308.
  const size_t length = header.size() + payload.size();
  Bytes out = {0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  Append(out, header);
  Append(out, payload);
  return out;
}

Bytes Payload(uint8_t first, size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// `piece` must not be 0, or the loop would never advance.
Bytes Demux(const Bytes& stream, size_t piece) {
  Bytes out;
  ProgramStreamDemuxer demuxer([&](std::span<const uint8_t> p) { out.insert(out.end(), p.begin(), p.end()); });
  for (size_t pos = 0; pos < stream.size(); pos += piece)
    demuxer.Push(std::span<const uint8_t>(stream.data() + pos, std::min(piece, stream.size() - pos)));
  demuxer.Finish();
  return out;
}

TEST(ProgramStreamTest, PassesOnTheFirstVideoStreamOnly) {
  for (const bool mpeg2 : {false, true}) {
    Bytes stream;
    Append(stream, mpeg2 ? Mpeg2Pack() : Mpeg1Pack());
    Append(stream, Packet(0xBB, Payload(0, 6), false));  // system header
    Append(stream, Packet(0xC0, Payload(50, 40), mpeg2));
    Append(stream, Packet(0xE0, Payload(1, 300), mpeg2));
    Append(stream, {0x12, 0x00, 0x00, 0x00, 0x34});  // damage between packs
    Append(stream, mpeg2 ? Mpeg2Pack() : Mpeg1Pack());
    // 0xE0 came first and stays selected, so this second video stream must leave no bytes in the
    // output.
    Append(stream, Packet(0xE1, Payload(90, 20), mpeg2));
    Append(stream, Packet(0xBE, Bytes(30, 0xFF), false));  // padding
    Append(stream, Packet(0xE0, Payload(7, 200), mpeg2));
    Append(stream, {0, 0, 1, 0xB9});
    Bytes expected = Payload(1, 300);
    Append(expected, Payload(7, 200));
    ASSERT_TRUE(LooksLikeProgramStream(stream));
    // One-byte pieces split every start code and length field across calls.
    for (const size_t piece : {size_t{1}, size_t{5}, size_t{4096}})
      EXPECT_EQ(Demux(stream, piece), expected) << (mpeg2 ? "MPEG-2" : "MPEG-1") << " in pieces of " << piece;
  }
}

TEST(ProgramStreamTest, ElementaryStreamIsNotTakenForAProgramStream) {
  EXPECT_FALSE(LooksLikeProgramStream(Bytes{0, 0, 1, 0xB3, 0x16, 0x01, 0x20}));
  EXPECT_TRUE(LooksLikeProgramStream(Bytes{'R', 'I', 'F', 'F', 0, 0, 1, 0xBA}));
}

}  // namespace
}  // namespace kovalmo
