// Pixel results of picture types that the test encoders do not produce:
// MPEG-1 D pictures and MPEG-2 field pictures with their reference fields;
// and how far the slice decoder reads into the padding behind damaged slices.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/scanner.h"
#include "decoder/slice.h"
#include "stream_builder.h"

namespace kovalmo {
namespace {

using testing::BitWriter;
using testing::PictureHeader;
using testing::RecordingSink;
using testing::SequenceHeader;
using testing::Unit;

using testing::DecodeUnits;

// Luma value of line `y` of the first macroblock column, or -1 when the 16
// samples of that line differ.
int LineValue(const RecordingSink::Delivery& d, int width, int y) {
  const uint8_t* line = d.luma.data() + y * width;
  for (int x = 1; x < 16; ++x)
    if (line[x] != line[0]) return -1;
  return line[0];
}

TEST(PictureDecodingTest, DPictureCarriesOnlyDcCoefficients) {
  const auto out = DecodeUnits({SequenceHeader(16, 16), PictureHeader(kPictureD),
                           testing::FlatIntraSlice(1, 77, kPictureD), testing::SequenceEnd()});
  ASSERT_EQ(out.size(), 1u);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(LineValue(out[0], 16, y), 77) << "line " << y;
}

// A slice of `count` flat intra macroblocks (I pictures take type code 1, P
// pictures 0001 1), starting at column 0.
Unit FlatIntraRow(int count, int luma, int type) {
  BitWriter w;
  w.Put(1, 5).Put(0, 1);
  for (int mb = 0; mb < count; ++mb) {
    w.Code("1").Code(type == kPictureI ? "1" : "00011");
    if (mb == 0) {
      testing::FlatIntraMacroblock(w, luma);
    } else {
      for (int block = 0; block < 6; ++block) w.Code(block < 4 ? "100" : "00").Code("10");  // same DC
    }
  }
  return {1, w.Bytes()};
}

TEST(PictureDecodingTest, SkippedBMacroblockRepeatsBothDirectionsOfThePreviousOne) {
  // B: macroblock 0 interpolated with zero vectors, macroblock 1 skipped,
  // macroblock 2 interpolated again.
  BitWriter b;
  b.Put(1, 5).Put(0, 1).Code("1").Code("10").Code("1111").Code("011").Code("10").Code("1111");
  const auto out = DecodeUnits({SequenceHeader(48, 16), PictureHeader(kPictureI), FlatIntraRow(3, 60, kPictureI),
                           PictureHeader(kPictureP), FlatIntraRow(3, 100, kPictureP), PictureHeader(kPictureB),
                           Unit{1, b.Bytes()}, testing::SequenceEnd()});
  ASSERT_EQ(out.size(), 3u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(out[1].luma[static_cast<size_t>(y * 48 + x)], 80) << x << "," << y;
}

TEST(PictureDecodingTest, Mpeg1FullPelVectorsCountWholeSamples) {
  // Macroblock 0 of the P picture copies from 8 units to the right: 8 samples
  // with full-pel vectors, 4 with half-pel ones.
  BitWriter i;  // two flat macroblocks: 60, then 100
  i.Put(1, 5).Put(0, 1).Code("1").Code("1");
  testing::FlatIntraMacroblock(i, 60);
  i.Code("1").Code("1");
  testing::LumaDc(i, 40);
  i.Code("10");
  for (int block = 1; block < 6; ++block) i.Code(block < 4 ? "100" : "00").Code("10");
  BitWriter p;
  p.Put(1, 5).Put(0, 1).Code("1").Code("001").Code("0000 0101 1").Code("0").Code("1");
  for (const bool fullPel : {true, false}) {
    const auto out = DecodeUnits({SequenceHeader(32, 16), PictureHeader(kPictureI), Unit{1, i.Bytes()},
                             PictureHeader(kPictureP, 0, fullPel), Unit{1, p.Bytes()}, testing::SequenceEnd()});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].luma[31], 100);
    const int shift = fullPel ? 8 : 4;
    for (int x = 0; x < 16; ++x) EXPECT_EQ(out[1].luma[static_cast<size_t>(x)], out[0].luma[static_cast<size_t>(x + shift)]) << x;
  }
}

TEST(PictureDecodingTest, ConcealmentVectorOfAnIntraMacroblockPredictsTheNextVector) {
  BitWriter i;  // three flat macroblocks: 60, 60, 100
  i.Put(1, 5).Put(0, 1).Code("1").Code("1");
  testing::FlatIntraMacroblock(i, 60);
  i.Code("1").Code("1");
  for (int block = 0; block < 6; ++block) i.Code(block < 4 ? "100" : "00").Code("10");
  i.Code("1").Code("1");
  testing::LumaDc(i, 40);
  i.Code("10");
  for (int block = 1; block < 6; ++block) i.Code(block < 4 ? "100" : "00").Code("10");
  // P: an intra macroblock whose concealment vector is 7 samples to the right,
  // then a macroblock that adds nothing to that predictor.
  BitWriter p;
  p.Put(1, 5).Put(0, 1).Code("1").Code("00011").Code("0000 0011 10").Code("0").Code("1").Code("1");
  testing::FlatIntraMacroblock(p, 60);
  p.Code("1").Code("001").Code("1").Code("1");
  testing::CodingExtension conceal;
  conceal.concealmentVectors = 1;
  const auto out = DecodeUnits({SequenceHeader(48, 16), testing::SequenceExtension(1), PictureHeader(kPictureI),
                           testing::PictureCodingExtension({}), Unit{1, i.Bytes()}, PictureHeader(kPictureP),
                           testing::PictureCodingExtension(conceal), Unit{1, p.Bytes()}, testing::SequenceEnd()});
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].luma[40], 100);
  for (int x = 16; x < 32; ++x) EXPECT_EQ(out[1].luma[static_cast<size_t>(x)], x < 25 ? 60 : 100) << x;
}

TEST(PictureDecodingTest, ExtraSliceInformationIsSkipped) {
  BitWriter w;
  // quantiser, intra_slice_flag 1 with its byte, one extra_information_slice byte, end.
  w.Put(1, 5).Code("1").Put(0xA5, 8).Code("1").Put(0x5A, 8).Code("0").Code("1").Code("1");
  testing::FlatIntraMacroblock(w, 150);
  const std::vector<Unit> start = {SequenceHeader(16, 16), testing::SequenceExtension(1), PictureHeader(kPictureI),
                                   testing::PictureCodingExtension({})};
  auto plain = start;
  plain.push_back(testing::FlatIntraSlice(1, 150));
  auto extra = start;
  extra.push_back({1, w.Bytes()});
  const auto a = DecodeUnits(plain);
  const auto b = DecodeUnits(extra);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(LineValue(a[0], 16, 0), 150);
  EXPECT_EQ(a[0].luma, b[0].luma);
}

// A field picture of a 16x32 interlaced sequence.
void AddField(std::vector<Unit>& units, int type, int structure, const Unit& slice) {
  units.push_back(PictureHeader(type));
  testing::CodingExtension e;
  e.structure = structure;
  e.progressiveFrame = 0;
  units.push_back(testing::PictureCodingExtension(e));
  units.push_back(slice);
}

// A P field slice: one macroblock predicted without residual from the field
// chosen by `select` (0 top, 1 bottom) with a zero vector.
Unit FieldPredictedSlice(int select) {
  BitWriter w;
  w.Put(1, 5).Put(0, 1).Code("1").Code("001").Code("01").Put(static_cast<uint32_t>(select), 1).Code("1").Code("1");
  return {1, w.Bytes()};
}

std::vector<Unit> InterlacedSequence() { return {SequenceHeader(16, 32), testing::SequenceExtension(0)}; }

TEST(PictureDecodingTest, FieldPairsInterleaveAndSecondPFieldPredictsFromFirstField) {
  auto units = InterlacedSequence();
  AddField(units, kPictureI, kTopField, testing::FlatIntraSlice(1, 60));
  AddField(units, kPictureI, kBottomField, testing::FlatIntraSlice(1, 200));
  // Top field from the bottom field of the previous frame; then the bottom
  // field from the top field, which is now the new frame's own first field.
  AddField(units, kPictureP, kTopField, FieldPredictedSlice(1));
  AddField(units, kPictureP, kBottomField, FieldPredictedSlice(0));
  units.push_back(testing::SequenceEnd());
  const auto out = DecodeUnits(units);
  ASSERT_EQ(out.size(), 2u);
  for (int y = 0; y < 32; ++y) {
    EXPECT_EQ(LineValue(out[0], 16, y), y % 2 ? 200 : 60) << "first frame, line " << y;
    EXPECT_EQ(LineValue(out[1], 16, y), 200) << "second frame, line " << y;
  }
}

TEST(PictureDecodingTest, Field16x8PredictionTakesEachHalfFromItsOwnField) {
  auto units = InterlacedSequence();
  AddField(units, kPictureI, kTopField, testing::FlatIntraSlice(1, 60));
  AddField(units, kPictureI, kBottomField, testing::FlatIntraSlice(1, 200));
  // Upper half from the bottom field, lower half from the top field.
  BitWriter w;
  w.Put(1, 5).Put(0, 1).Code("1").Code("001").Code("10").Code("1").Code("11").Code("0").Code("11");
  AddField(units, kPictureP, kTopField, Unit{1, w.Bytes()});
  AddField(units, kPictureP, kBottomField, FieldPredictedSlice(0));
  units.push_back(testing::SequenceEnd());
  const auto out = DecodeUnits(units);
  ASSERT_EQ(out.size(), 2u);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(LineValue(out[1], 16, y), y < 16 ? 200 : 60) << "line " << y;
}

TEST(PictureDecodingTest, IntraFieldWithPredictedSecondFieldIsShownAtStreamStart) {
  auto units = InterlacedSequence();
  AddField(units, kPictureI, kTopField, testing::FlatIntraSlice(1, 90));
  AddField(units, kPictureP, kBottomField, FieldPredictedSlice(0));
  units.push_back(testing::SequenceEnd());
  const auto out = DecodeUnits(units);
  ASSERT_EQ(out.size(), 1u);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(LineValue(out[0], 16, y), 90) << "line " << y;
}

TEST(PictureDecodingTest, MissingFirstFieldSkipsTheSecondField) {
  auto units = InterlacedSequence();
  AddField(units, kPictureI, kTopField, testing::FlatIntraSlice(1, 90));
  AddField(units, kPictureI, kBottomField, testing::FlatIntraSlice(1, 90));
  // A first field header whose slices are lost, then its second field.
  units.push_back(PictureHeader(kPictureI));
  testing::CodingExtension e;
  e.structure = kTopField;
  units.push_back(testing::PictureCodingExtension(e));
  AddField(units, kPictureI, kBottomField, testing::FlatIntraSlice(1, 10));
  units.push_back(testing::SequenceEnd());
  const auto out = DecodeUnits(units);
  ASSERT_EQ(out.size(), 1u);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(LineValue(out[0], 16, y), 90) << "line " << y;
}

TEST(PictureDecodingTest, FramePictureAfterALoneFirstFieldStartsItsOwnPicture) {
  auto units = InterlacedSequence();
  AddField(units, kPictureI, kTopField, testing::FlatIntraSlice(1, 90));
  units.push_back(PictureHeader(kPictureI));
  units.push_back(testing::PictureCodingExtension({}));
  units.push_back(testing::FlatIntraSlice(1, 30));
  units.push_back(testing::FlatIntraSlice(2, 30));
  units.push_back(testing::SequenceEnd());
  const auto out = DecodeUnits(units);
  ASSERT_EQ(out.size(), 2u);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(LineValue(out[1], 16, y), 30) << "line " << y;
}

// Slices of random bytes (some rich in escape codes and long codes, some all
// ones) in a buffer that ends with exactly the zero padding a unit gets, for
// every picture type and structure: the decoder's last eight-byte load stays
// inside the buffer (and the address sanitizer sees every byte it reads).
TEST(SliceDecodingTest, DamagedSlicesAreReadNoFurtherThanTheirPadding) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 64;
  constexpr size_t kLuma = kWidth * kHeight;
  std::vector<uint8_t> current(kLuma * 3 / 2), reference(kLuma * 3 / 2, 128);
  DecodedPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.planes = {current.data(), current.data() + kLuma, current.data() + kLuma * 5 / 4};
  picture.fieldDctMap.resize(kLuma / 256);
  const std::array<const uint8_t*, 3> top = {reference.data(), reference.data() + kLuma,
                                              reference.data() + kLuma * 5 / 4};
  const std::array<const uint8_t*, 3> bottom = {top[0] + kWidth, top[1] + kWidth / 2, top[2] + kWidth / 2};
  const DspKernels& kernels = SelectKernels(0);

  std::mt19937 rng(5);
  constexpr uint8_t kEscapeRich[] = {0x04, 0x06, 0x02, 0x01, 0x00, 0xFF, 0x0C, 0x10};
  for (int trial = 0; trial < 3000; ++trial) {
    StreamState state;
    state.mpeg1 = trial % 5 == 0;
    state.pictureCodingType = 1 + trial % 4;
    if (!state.mpeg1 && state.pictureCodingType == kPictureD) state.pictureCodingType = kPictureI;
    state.pictureStructure = state.mpeg1 ? kFramePicture : 1 + (trial / 4) % 3;
    state.framePredFrameDct = (trial / 12) % 2;
    state.concealmentVectors = (trial / 24) % 2;
    state.intraVlcFormat = (trial / 48) % 2;
    state.qScaleType = (trial / 96) % 2;
    state.intraDcPrecision = (trial / 7) % 4;
    state.scanTable = trial % 3 ? &kZigZagScan : &kAlternateScan;
    state.forwardRSize = state.forwardVRSize = static_cast<int>(rng() % 9);
    state.backwardRSize = state.backwardVRSize = static_cast<int>(rng() % 9);
    state.intraMatrix.fill(static_cast<uint8_t>(1 + rng() % 255));
    state.nonIntraMatrix.fill(static_cast<uint8_t>(1 + rng() % 255));
    state.forwardTop = state.backwardTop = top;
    state.forwardBottom = state.backwardBottom = bottom;

    const size_t size = 1 + rng() % 400;
    std::vector<uint8_t> buffer(size + kUnitPadding, 0);
    for (size_t i = 0; i < size; ++i) {
      switch (trial % 3) {
        case 0: buffer[i] = static_cast<uint8_t>(rng()); break;
        case 1: buffer[i] = rng() % 2 ? kEscapeRich[rng() % 8] : static_cast<uint8_t>(rng()); break;
        default: buffer[i] = 0xFF; break;
      }
    }
    const int rows = state.pictureStructure == kFramePicture ? kHeight / 16 : kHeight / 32;
    SliceContext context;
    DecodeSlice(state, context, kernels, 1 + trial % rows, std::span(buffer).first(size), picture);
    ASSERT_LE(context.bits.next + 8, buffer.data() + buffer.size()) << "trial " << trial << ", size " << size;
  }
}

}  // namespace
}  // namespace kovalmo
