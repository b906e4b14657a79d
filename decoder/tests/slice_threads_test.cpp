// Slice decoding on several threads: which pictures may share their rows out
// between threads, and that field pictures and pictures of very many slices
// come out exactly as on one thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/slice_threads.h"
#include "stream_builder.h"

namespace kovalmo {
namespace {

using testing::BitWriter;
using testing::DecodeUnits;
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
    StreamState s;
    s.mpeg1 = c.mpeg1;
    s.pictureStructure = c.structure;
    s.forwardTop[0] = c.forwardTop;
    s.forwardBottom[0] = c.forwardBottom;
    s.backwardTop[0] = c.backwardTop;
    s.backwardBottom[0] = c.backwardTop ? c.backwardTop + 32 : nullptr;
    EXPECT_EQ(RowsAreIndependent(s, picture), c.independent) << c.what;
  }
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
  const auto one = DecodeUnits(units, 1);
  ASSERT_EQ(one.size(), 1u);
  for (int row = 0; row < kFieldRows; ++row)
    for (int line = 0; line < 4; ++line)
      ASSERT_EQ(FirstSample(one[0], 2 * (16 * row + line) + 1), 200) << "row " << row << ", field line " << line;
  for (const int threads : {2, 3}) {
    const auto many = DecodeUnits(units, threads);
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0].luma, one[0].luma) << threads << " threads";
  }
}

TEST(SliceThreadsTest, SecondFieldPredictedFromTheFirstDecodesAsOnOneThread) {
  const auto units = FieldFrame(0, "1");
  const auto one = DecodeUnits(units, 1);
  ASSERT_EQ(one.size(), 1u);
  for (int line = 32; line < 32 * kFieldRows; ++line) ASSERT_EQ(FirstSample(one[0], line), 90) << line;
  for (const int threads : {2, 3}) EXPECT_EQ(DecodeUnits(units, threads)[0].luma, one[0].luma) << threads << " threads";
}

TEST(SliceThreadsTest, PictureOfVeryManySlicesDecodesInStreamOrder) {
  // Both rows are written again and again (more slices than one batch holds);
  // the last slice of each row decides its samples.
  std::vector<Unit> units = {SequenceHeader(16, 32), testing::SequenceExtension(1), PictureHeader(kPictureI),
                             testing::PictureCodingExtension({})};
  constexpr int kSlices = 9000;
  for (int i = 0; i < kSlices; ++i) units.push_back(testing::FlatIntraSlice(1 + i % 2, 20 + i % 200));
  units.push_back(testing::SequenceEnd());
  const auto one = DecodeUnits(units, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].luma[0], 20 + (kSlices - 2) % 200);
  EXPECT_EQ(one[0].luma[16 * 16], 20 + (kSlices - 1) % 200);
  EXPECT_EQ(DecodeUnits(units, 2)[0].luma, one[0].luma);
}

}  // namespace
}  // namespace kovalmo
