// Slice decoding on several threads: which pictures may share their rows out
// between threads, and that damaged, cut and interrupted streams and field
// pictures come out exactly as on one thread.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decoder/slice_threads.h"
#include "picture_digests.h"
#include "stream_builder.h"
#include "test_streams.h"

namespace kovalmo {
namespace {

using testing::BitWriter;
using testing::DecodeDigests;
using testing::DigestSink;
using testing::PictureHeader;
using testing::RecordingSink;
using testing::SequenceHeader;
using testing::Unit;

TEST(SliceThreadsTest, RowsAreIndependentUnlessAPredictionReadsTheFieldBeingWritten) {
  std::vector<uint8_t> own(32 * 32 * 3 / 2);
  std::vector<uint8_t> other(own.size());
  DecodedPicture picture;
  picture.width = picture.height = 32;
  picture.planes = {own.data(), own.data() + 1024, own.data() + 1280};
  const uint8_t* const ownTop = own.data();
  const uint8_t* const ownBottom = own.data() + 32;
  const uint8_t* const otherTop = other.data();
  const uint8_t* const otherBottom = other.data() + 32;
  const struct {
    const char* what;
    int mpeg1;
    int structure;
    const uint8_t* forwardTop;
    const uint8_t* forwardBottom;
    const uint8_t* backwardTop;
    bool independent;
  } cases[] = {
      {"B frame", 0, kFramePicture, otherTop, otherBottom, otherTop, true},
      {"I frame", 0, kFramePicture, nullptr, nullptr, nullptr, true},
      {"MPEG-1 P picture", 1, kFramePicture, otherTop, otherBottom, nullptr, false},
      {"MPEG-1 I picture", 1, kFramePicture, nullptr, nullptr, nullptr, false},
      {"bottom field after its own top field", 0, kBottomField, ownTop, otherBottom, nullptr, true},
      {"top field after its own bottom field", 0, kTopField, otherTop, ownBottom, nullptr, true},
      {"bottom field from itself", 0, kBottomField, ownTop, ownBottom, nullptr, false},
      {"top field from itself", 0, kTopField, ownTop, ownBottom, nullptr, false},
  };
  for (const auto& c : cases) {
    PictureParameters s;
    s.mpeg1 = c.mpeg1;
    s.pictureStructure = c.structure;
    s.forwardTop[0] = c.forwardTop;
    s.forwardBottom[0] = c.forwardBottom;
    s.backwardTop[0] = c.backwardTop;
    s.backwardBottom[0] = c.backwardTop ? c.backwardTop + 32 : nullptr;
    EXPECT_EQ(RowsAreIndependent(s, picture), c.independent) << c.what;
  }
}

std::vector<RecordingSink::Delivery> Decode(const std::vector<Unit>& units, int threads) {
  Decoder decoder(0, threads);
  RecordingSink sink;
  decoder.SetPictureSink(&sink);
  decoder.SetDiagnostics(nullptr);
  decoder.Feed(testing::Join(units));
  decoder.Flush();
  return sink.deliveries;
}

// The largest picture: enough work for every thread to take rows.
constexpr int kFieldRows = 36;        // macroblock rows of each field
constexpr int kRowMacroblocks = 120;  // macroblocks of each row

void AddField(std::vector<Unit>& units, int type, int structure) {
  units.push_back(PictureHeader(type));
  testing::CodingExtension e;
  e.structure = structure;
  e.progressiveFrame = 0;
  units.push_back(testing::PictureCodingExtension(e));
}

// An interlaced frame: an intra top field whose first column is 90, then a P
// bottom field whose first row starts with an intra macroblock at 200 and
// whose other rows are predicted from the field `select` (0 top, 1 bottom)
// with the vertical vector coded by `vector`.
std::vector<Unit> FieldFrame(int select, const char* vector) {
  std::vector<Unit> units = {SequenceHeader(16 * kRowMacroblocks, 32 * kFieldRows), testing::SequenceExtension(0)};
  AddField(units, kPictureI, kTopField);
  for (int row = 1; row <= kFieldRows; ++row) units.push_back(testing::FlatIntraSlice(row, 90));
  AddField(units, kPictureP, kBottomField);
  BitWriter intra;
  intra.Put(1, 5).Put(0, 1).Code("1").Code("00011");
  testing::FlatIntraMacroblock(intra, 200);
  units.push_back({1, intra.Bytes()});
  for (int row = 2; row <= kFieldRows; ++row) {
    BitWriter w;
    w.Put(1, 5).Put(0, 1);
    for (int mb = 0; mb < kRowMacroblocks; ++mb) {
      // Later macroblocks repeat the vector predicted from the first.
      w.Code("1").Code("001").Code("01").Put(static_cast<uint32_t>(select), 1).Code("1").Code(mb ? "1" : vector);
    }
    units.push_back({static_cast<uint8_t>(row), w.Bytes()});
  }
  units.push_back(testing::SequenceEnd());
  return units;
}

uint8_t FirstSample(const RecordingSink::Delivery& d, int line) {
  return d.luma[static_cast<size_t>(16 * kRowMacroblocks * line)];
}

TEST(SliceThreadsTest, SecondFieldPredictedFromItselfDecodesRowAfterRow) {
  // Each row copies from 4 lines higher in the field being decoded, so its
  // first 4 lines come from the row above once that row is decoded.
  const auto units = FieldFrame(1, "0000 0101 1" "1");
  const auto one = Decode(units, 1);
  ASSERT_EQ(one.size(), 1u);
  for (int row = 0; row < kFieldRows; ++row)
    for (int line = 0; line < 4; ++line)
      ASSERT_EQ(FirstSample(one[0], 2 * (16 * row + line) + 1), 200) << "row " << row << ", field line " << line;
  for (const int threads : {2, 3}) {
    const auto many = Decode(units, threads);
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0].luma, one[0].luma) << threads << " threads";
  }
}

TEST(SliceThreadsTest, SecondFieldPredictedFromTheFirstDecodesAsOnOneThread) {
  const auto units = FieldFrame(0, "1");
  const auto one = Decode(units, 1);
  ASSERT_EQ(one.size(), 1u);
  for (int line = 32; line < 32 * kFieldRows; ++line) ASSERT_EQ(FirstSample(one[0], line), 90) << line;
  for (const int threads : {2, 3}) EXPECT_EQ(Decode(units, threads)[0].luma, one[0].luma) << threads << " threads";
}

TEST(SliceThreadsTest, PictureOfVeryManySlicesDecodesInStreamOrder) {
  // Both rows are written again and again (more slices than one batch holds);
  // the last slice of each row decides its samples.
  std::vector<Unit> units = {SequenceHeader(16, 32), testing::SequenceExtension(1), PictureHeader(kPictureI),
                             testing::PictureCodingExtension({})};
  constexpr int kSlices = 9000;
  for (int i = 0; i < kSlices; ++i) units.push_back(testing::FlatIntraSlice(1 + i % 2, 20 + i % 200));
  units.push_back(testing::SequenceEnd());
  const auto one = Decode(units, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].luma[0], 20 + (kSlices - 2) % 200);
  EXPECT_EQ(one[0].luma[16 * 16], 20 + (kSlices - 1) % 200);
  EXPECT_EQ(Decode(units, 2)[0].luma, one[0].luma);
}

// Slice units as byte ranges [start, end) of a stream, start at 00 00 01.
std::vector<std::pair<size_t, size_t>> SliceUnits(const std::vector<uint8_t>& s) {
  std::vector<std::pair<size_t, size_t>> units;
  bool inSlice = false;
  for (size_t i = 3; i < s.size(); ++i) {
    if (s[i - 3] != 0 || s[i - 2] != 0 || s[i - 1] != 1) continue;
    if (inSlice) units.back().second = i - 3;
    inSlice = s[i] >= 0x01 && s[i] <= 0xAF;
    if (inSlice) units.push_back({i - 3, s.size()});
  }
  return units;
}

using Damage = std::vector<uint8_t> (*)(const std::vector<uint8_t>&, std::mt19937&);

std::vector<uint8_t> FlipBytes(const std::vector<uint8_t>& s, std::mt19937& rng) {
  std::vector<uint8_t> out = s;
  for (int i = 0; i < 200; ++i) out[64 + rng() % (s.size() - 64)] ^= static_cast<uint8_t>(1 + rng() % 255);
  return out;
}

std::vector<uint8_t> CutBytes(const std::vector<uint8_t>& s, std::mt19937& rng) {
  std::vector<uint8_t> out = s;
  for (int i = 0; i < 30; ++i) {
    const size_t at = 64 + rng() % (out.size() - 1064);
    out.erase(out.begin() + static_cast<ptrdiff_t>(at), out.begin() + static_cast<ptrdiff_t>(at + rng() % 1000));
  }
  return out;
}

// Repeats slices right after themselves (two slices write the same row) and
// swaps neighbouring slices (rows out of order).
std::vector<uint8_t> RepeatAndSwapSlices(const std::vector<uint8_t>& s, std::mt19937& rng) {
  const auto units = SliceUnits(s);
  std::vector<uint8_t> out(s.begin(), s.begin() + static_cast<ptrdiff_t>(units.front().first));
  const auto append = [&](std::pair<size_t, size_t> u) {
    out.insert(out.end(), s.begin() + static_cast<ptrdiff_t>(u.first), s.begin() + static_cast<ptrdiff_t>(u.second));
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const bool adjacent = i + 1 < units.size() && units[i + 1].first == units[i].second;
    switch (rng() % 6) {
      case 1:
        append(units[i]);
        append(units[i]);
        break;
      case 2:
        if (adjacent) {
          append(units[i + 1]);
          append(units[i]);
          ++i;
          break;
        }
        [[fallthrough]];
      default:
        append(units[i]);
        break;
    }
    // The units between this slice (or pair) and the next slice.
    append({units[i].second, i + 1 < units.size() ? units[i + 1].first : s.size()});
  }
  return out;
}

TEST(SliceThreadsTest, DamagedStreamsDecodeAsOnOneThread) {
  const struct {
    const char* name;
    Damage damage;
  } damages[] = {{"flipped bytes", FlipBytes}, {"cut bytes", CutBytes}, {"repeated and swapped slices", RepeatAndSwapSlices}};
  for (const char* stream : {"mpeg2_slices_720x576.m2v", "mpeg2_interlaced_720x576.m2v", "mpeg1_352x288.m1v"}) {
    const std::vector<uint8_t> intact = ReadTestStream(stream);
    ASSERT_GT(intact.size(), 10000u) << stream;
    for (const auto& d : damages) {
      std::mt19937 rng(5);
      const auto damaged = d.damage(intact, rng);
      const auto one = DecodeDigests(damaged, 1);
      EXPECT_GT(one.size(), 3u) << stream << ", " << d.name;
      EXPECT_EQ(DecodeDigests(damaged, 2), one) << stream << ", " << d.name;
      // Small pieces: slices are handed over from many samples.
      EXPECT_EQ(DecodeDigests(damaged, 2, 0, 1000), one) << stream << ", " << d.name << ", pieces";
    }
  }
}

// Feeds `stream` up to `cut`, then either marks a discontinuity and feeds the
// rest, or restarts the decoder and feeds `restart`.
std::vector<uint64_t> DecodeInterrupted(const std::vector<uint8_t>& stream, size_t cut,
                                        const std::vector<uint8_t>* restart, int threads) {
  Decoder decoder(0, threads);
  DigestSink sink;
  decoder.SetPictureSink(&sink);
  decoder.SetDiagnostics(nullptr);
  const std::span<const uint8_t> all(stream);
  decoder.Feed(all.first(cut));
  if (restart) {
    decoder.InitDecoder(0);
    decoder.Feed(*restart);
  } else {
    decoder.Feed(all.subspan(cut), 0, 0, true);
  }
  decoder.Flush();
  return sink.digests;
}

TEST(SliceThreadsTest, PictureInterruptedByADiscontinuityOrARestartDecodesAsOnOneThread) {
  const std::vector<uint8_t> stream = ReadTestStream("mpeg2_interlaced_720x576.m2v");
  const auto slices = SliceUnits(stream);
  ASSERT_GT(slices.size(), 200u);
  // Inside a slice in the middle of a P picture, several pictures in.
  const size_t cut = (slices[150].first + slices[150].second) / 2;
  // After the restart the first picture lacks 20 rows, which keep the samples
  // of the record's previous picture.
  std::vector<uint8_t> restart(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(slices[10].first));
  restart.insert(restart.end(), stream.begin() + static_cast<ptrdiff_t>(slices[30].first), stream.end());
  const std::vector<uint8_t>* const cases[] = {nullptr, &restart};
  for (const std::vector<uint8_t>* then : cases) {
    const auto one = DecodeInterrupted(stream, cut, then, 1);
    EXPECT_GT(one.size(), 3u);
    EXPECT_EQ(DecodeInterrupted(stream, cut, then, 2), one) << (then ? "restart" : "discontinuity");
  }
}

TEST(SliceThreadsTest, DecodersWithThreadsRunSideBySide) {
  const std::vector<uint8_t> a = ReadTestStream("mpeg2_slices_720x576.m2v");
  const std::vector<uint8_t> b = ReadTestStream("mpeg2_options_720x480.m2v");
  Decoder first(0, 2);
  Decoder second(0, 2);
  DigestSink firstSink;
  DigestSink secondSink;
  first.SetPictureSink(&firstSink);
  second.SetPictureSink(&secondSink);
  first.SetDiagnostics(nullptr);
  second.SetDiagnostics(nullptr);
  constexpr size_t kPiece = 5000;
  for (size_t at = 0; at < std::max(a.size(), b.size()); at += kPiece) {
    if (at < a.size()) first.Feed(std::span(a).subspan(at, std::min(kPiece, a.size() - at)));
    if (at < b.size()) second.Feed(std::span(b).subspan(at, std::min(kPiece, b.size() - at)));
  }
  first.Flush();
  second.Flush();
  EXPECT_EQ(firstSink.digests, DecodeDigests(a, 1));
  EXPECT_EQ(secondSink.digests, DecodeDigests(b, 1));
}

}  // namespace
}  // namespace kovalmo
