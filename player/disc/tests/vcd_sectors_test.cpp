/*
 * Reads tracks of an in-memory disc through VcdTrackStream and compares the bytes with what was
 * put in. The fake disc numbers its sectors from 0 across all tracks, so the expected addresses
 * follow from the payload sizes and margins given to AddTrack.
 */
#include "player/disc/vcd_sectors.h"

#include <gtest/gtest.h>

#include "player/disc/tests/fake_sector_device.h"

namespace solvanta {
namespace {

using testing::FakeSectorDevice;

// The second term breaks the 256-byte period of the first: index 0 gives 0, but index 256 gives 1.
// Data taken from a wrong offset is therefore likely to differ.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(VcdTrackStream, PayloadsInOrderWithoutTheEmptyMargins) {
  FakeSectorDevice disc;
  disc.AddTrack(Pattern(3000), 2);
  const std::vector<std::uint8_t> payload = Pattern(3 * kForm2PayloadSize);
  disc.AddTrack(payload, 5);

  std::optional<VcdTrackStream> stream = VcdTrackStream::Open(disc, 2);
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->size(), payload.size());

  // Whole, and in odd pieces that cross sector boundaries.
  std::vector<std::uint8_t> whole(payload.size() + 100);
  // The buffer is 100 bytes too long, so the read stops at the end of the track and reports the
  // shorter count.
  EXPECT_EQ(stream->Read(0, whole), payload.size());
  whole.resize(payload.size());
  EXPECT_EQ(whole, payload);
  // Offset 2323 is the last byte of the first sector and 2324 the first of the second. From 4000
  // only 2972 of the 6972 bytes remain, fewer than the 3000 asked for.
  for (std::uint64_t offset : {std::uint64_t{1}, std::uint64_t{2323}, std::uint64_t{2324}, std::uint64_t{4000}}) {
    std::vector<std::uint8_t> piece(3000);
    const std::size_t expected = std::min<std::size_t>(piece.size(), payload.size() - offset);
    ASSERT_EQ(stream->Read(offset, piece), expected) << offset;
    EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(expected),
                           payload.begin() + static_cast<std::ptrdiff_t>(offset)))
        << offset;
  }
  std::vector<std::uint8_t> after(10);
  EXPECT_EQ(stream->Read(payload.size(), after), 0u);
}

TEST(VcdTrackStream, RefusesMissingAndEmptyTracks) {
  FakeSectorDevice disc;
  // Eight sectors without payload: the track exists but has nothing to stream.
  disc.AddTrack({}, 4);
  EXPECT_FALSE(VcdTrackStream::Open(disc, 1));
  EXPECT_FALSE(VcdTrackStream::Open(disc, 2));
  EXPECT_FALSE(VcdTrackStream::Open(disc, 0));
}

TEST(VcdTrackStream, AnUnreadableSectorIsAnError) {
  FakeSectorDevice disc;
  disc.AddTrack(Pattern(4 * kForm2PayloadSize), 1);
  std::optional<VcdTrackStream> stream = VcdTrackStream::Open(disc, 1);
  ASSERT_TRUE(stream);
  // Address 0 is the margin, so the payload occupies addresses 1 to 4.
  disc.unreadable.insert(3);  // the third sector of the stream
  std::vector<std::uint8_t> bytes(4 * kForm2PayloadSize);
  EXPECT_FALSE(stream->Read(0, bytes));
  // The first two sectors do not touch the bad one, so the same stream still reads them after the
  // failure.
  EXPECT_EQ(stream->Read(0, std::span(bytes).first(2 * kForm2PayloadSize)), 2u * kForm2PayloadSize);
}

}  // namespace
}  // namespace solvanta
