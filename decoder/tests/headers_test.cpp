/*
 * Builds MPEG header units bit by bit, feeds them to the parsers and compares the resulting
 * StreamState, field by field, with the values that were written. The parsers return 0 when they
 * accept a unit and 1 when they reject it. State carries over between calls: a sequence header
 * sets MPEG-1 defaults, and a sequence extension parsed after it switches the same state to MPEG-2
 * and rounds the height again. Picture headers likewise depend on the structure left by the
 * picture before. The last test checks which user data blocks reach a caption sink.
 */
#include "decoder/headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/scanner.h"
#include "stream_builder.h"

namespace kovalmo {
namespace {

using testing::BitWriter;

// Defaults describe a valid header, so a test names just the fields it varies. The matrix pointers
// are borrowed and must outlive the SequenceHeader call; null writes a load flag of 0 and no
// matrix bytes.
struct SequenceFields {
  int width = 720, height = 480, aspect = 2, rate = 4, marker = 1;
  const std::vector<uint8_t>* intra = nullptr;     // in zig-zag order
  const std::vector<uint8_t>* nonIntra = nullptr;  // in zig-zag order
};

// Without matrices the fields add up to 64 bits, exactly 8 bytes. The intra load flag is the 63rd
// bit, so a loaded intra matrix starts one bit before a byte boundary, and the non-intra flag
// follows its last entry.
std::vector<uint8_t> SequenceHeader(const SequenceFields& f) {
  BitWriter w;
  w.Put(f.width, 12).Put(f.height, 12).Put(f.aspect, 4).Put(f.rate, 4);
  w.Put(0x3FFFF, 18).Put(f.marker, 1).Put(112, 10).Put(0, 1);
  w.Put(f.intra ? 1 : 0, 1);
  if (f.intra)
    for (uint8_t v : *f.intra) w.Put(v, 8);
  w.Put(f.nonIntra ? 1 : 0, 1);
  if (f.nonIntra)
    for (uint8_t v : *f.nonIntra) w.Put(v, 8);
  return w.Bytes();
}

// The leading 4 bits hold identifier 1, which selects the sequence extension. The defaults form an
// accepted unit: chroma 1 is 4:2:0, and both size extensions are zero.
std::vector<uint8_t> SequenceExtension(int progressive, int chroma = 1, int hExt = 0, int vExt = 0, int marker = 1) {
  BitWriter w;
  w.Put(1, 4).Put(0x48, 8).Put(progressive, 1).Put(chroma, 2).Put(hExt, 2).Put(vExt, 2);
  w.Put(0, 12).Put(marker, 1).Put(0, 8).Put(0, 1).Put(0, 2).Put(0, 5);
  return w.Bytes();
}

// Neighbouring entries differ, so an entry stored at the wrong position shows up. Keep `first` at
// 192 or below, or the 64 values wrap past 255 and the ramp breaks.
std::vector<uint8_t> Ramp(int first) {
  std::vector<uint8_t> m(64);
  for (int i = 0; i < 64; ++i) m[i] = static_cast<uint8_t>(first + i);
  return m;
}

// The callback holds a reference to `errors`, so the string must outlive the returned object. Text
// for other streams is dropped, and repeated errors are appended.
Diagnostics Capture(std::string& errors) {
  return Diagnostics{[&errors](DiagnosticStream s, std::string_view t) {
    if (s == DiagnosticStream::Error) errors += t;
  }};
}

TEST(SequenceHeader, SizesRatesAndDefaults) {
  struct Case {
    int width, height, codedWidth, codedHeight;
  } cases[] = {{720, 480, 720, 480}, {720, 576, 720, 576}, {1920, 1080, 1920, 1088}, {350, 241, 352, 256}};
  // Coded sizes round up to whole 16-sample macroblocks: 1080 becomes 1088, and 350x241 becomes
  // 352x256. The displayed size keeps the value from the header.
  for (const auto& c : cases) {
    StreamState s;
    ASSERT_EQ(ParseSequenceHeader(s, SequenceHeader({.width = c.width, .height = c.height})), 0);
    EXPECT_EQ(s.codedWidth, c.codedWidth);
    EXPECT_EQ(s.codedHeight, c.codedHeight);
    EXPECT_EQ(s.horizontalSize, c.width);
    EXPECT_EQ(s.verticalSize, c.height);
    EXPECT_EQ(s.aspectRatioCode, 2);
    EXPECT_EQ(s.frameRateCode, 4);
    EXPECT_EQ(s.mpeg1, 1);
    EXPECT_EQ(s.pictureStructure, 3);
    EXPECT_EQ(s.framePredFrameDct, 1);
    EXPECT_EQ(s.intraMatrix[0], 8);
    EXPECT_EQ(s.intraMatrix[63], 83);
    EXPECT_EQ(s.intraMatrix[kZigZagScan[2]], 16);
    EXPECT_EQ(s.nonIntraMatrix[17], 16);
  }
}

TEST(SequenceHeader, DefaultIntraMatrixIsTheStandardOne) {
  // ISO/IEC 13818-2 default intra matrix, raster order.
  const uint8_t raster[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                              19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                              22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                              26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
  StreamState s;
  ParseSequenceHeader(s, SequenceHeader({}));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(s.intraMatrix[i], raster[i]) << i;
}

TEST(SequenceHeader, MissingMarkerChangesNothing) {
  StreamState s;
  ParseSequenceHeader(s, SequenceHeader({.width = 352, .height = 288}));
  // The first header left this at 1. Clearing it by hand reveals whether the rejected header below
  // still writes to the state before its marker is checked.
  s.mpeg1 = 0;
  EXPECT_EQ(ParseSequenceHeader(s, SequenceHeader({.width = 720, .height = 576, .marker = 0})), 1);
  EXPECT_EQ(s.codedWidth, 352);
  EXPECT_EQ(s.mpeg1, 0);
}

// Entry i of a transmitted matrix belongs at raster position kZigZagScan[i]. A matrix that is not
// transmitted goes back to its default instead of keeping the one loaded earlier.
TEST(SequenceHeader, LoadedMatricesGoThroughZigZag) {
  const auto intra = Ramp(10), nonIntra = Ramp(100);
  StreamState s;
  ParseSequenceHeader(s, SequenceHeader({.intra = &intra}));
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(s.intraMatrix[kZigZagScan[i]], intra[i]);
    EXPECT_EQ(s.nonIntraMatrix[i], 16);
  }
  ParseSequenceHeader(s, SequenceHeader({.intra = &intra, .nonIntra = &nonIntra}));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(s.nonIntraMatrix[kZigZagScan[i]], nonIntra[i]);
  // The intra matrix loaded above ended in 10 + 63 = 73, so 83 here proves that the default was
  // restored.
  ParseSequenceHeader(s, SequenceHeader({.nonIntra = &nonIntra}));
  EXPECT_EQ(s.intraMatrix[63], 83);
  EXPECT_EQ(s.nonIntraMatrix[kZigZagScan[5]], 105);
}

TEST(SequenceHeader, TruncatedHeaderReadsNoFurtherThanItsBytes) {
  const auto full = SequenceHeader({});
  StreamState s;
  // Four bytes hold just the two sizes, aspect and rate (12 + 12 + 4 + 4 bits). The marker bit
  // lies past the end, so the header is rejected.
  EXPECT_EQ(ParseSequenceHeader(s, std::span(full).first(4)), 1);
}

TEST(Extension, SequenceExtensionSwitchesToMpeg2) {
  std::string errors;
  StreamState s;
  ParseSequenceHeader(s, SequenceHeader({.width = 1920, .height = 1080}));
  EXPECT_EQ(ParseExtension(s, SequenceExtension(1), Capture(errors)), 0);
  EXPECT_EQ(s.mpeg1, 0);
  EXPECT_EQ(s.progressiveSequence, 1);
  EXPECT_EQ(s.codedHeight, 1088);
  // A height of 200 tells the two roundings apart: to multiples of 16 it gives 208, to multiples
  // of 32 it gives 224. With 1080 both give 1088.
  ParseSequenceHeader(s, SequenceHeader({.width = 720, .height = 200}));
  EXPECT_EQ(s.mpeg1, 1) << "a sequence header alone means MPEG-1 rules";
  EXPECT_EQ(ParseExtension(s, SequenceExtension(0), Capture(errors)), 0);
  EXPECT_EQ(s.codedHeight, 224) << "interlaced sequences round to a frame pair of macroblock rows";
  EXPECT_EQ(errors, "");
}

// Each case changes one field of an otherwise accepted unit. Rejection must return 1, report
// exactly one error line and leave the state under MPEG-1 rules.
TEST(Extension, RejectedSequenceExtensions) {
  struct Case {
    const char* what;
    std::vector<uint8_t> unit;
  } cases[] = {
      {"4:2:2", SequenceExtension(0, 2)},
      {"4:4:4", SequenceExtension(0, 3)},
      {"horizontal size extension", SequenceExtension(0, 1, 1)},
      {"horizontal size extension high bit", SequenceExtension(0, 1, 2)},
      {"vertical size extension", SequenceExtension(0, 1, 0, 1)},
      {"no marker", SequenceExtension(0, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    std::string errors;
    StreamState s;
    ParseSequenceHeader(s, SequenceHeader({}));
    EXPECT_EQ(ParseExtension(s, c.unit, Capture(errors)), 1) << c.what;
    EXPECT_EQ(errors, "bad extension\n") << c.what;
    EXPECT_EQ(s.mpeg1, 1) << c.what;
  }
  StreamState s;
  // Without a callback the failure must still come back through the return value.
  EXPECT_EQ(ParseExtension(s, SequenceExtension(0, 2), Diagnostics{nullptr}), 1) << "silenced";
}

TEST(Extension, OtherIdentifiersAreAccepted) {
  std::string errors;
  // The identifier sits in the top four bits of the first byte. Identifiers 1, 3 and 8 are left
  // out because their contents are parsed; the 0xFF payload here must not reach the picture
  // structure.
  for (int id : {2, 4, 5, 7, 9, 10, 15}) {
    StreamState s;
    const std::vector<uint8_t> unit = {static_cast<uint8_t>(id << 4), 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ParseExtension(s, unit, Capture(errors)), 0) << id;
    EXPECT_EQ(s.pictureStructure, 0) << id;
  }
  EXPECT_EQ(errors, "");
}

TEST(Extension, QuantMatrixExtensionAlwaysUsesZigZag) {
  const auto intra = Ramp(30), nonIntra = Ramp(150);
  BitWriter w;
  w.Put(3, 4).Put(1, 1);
  for (uint8_t v : intra) w.Put(v, 8);
  w.Put(1, 1);
  for (uint8_t v : nonIntra) w.Put(v, 8);
  w.Put(0, 2);
  StreamState s;
  // The alternate scan is selected on purpose: a loader that followed the state's scan table would
  // put entries in the wrong places and fail the loop below.
  s.scanTable = &kAlternateScan;
  ASSERT_EQ(ParseExtension(s, w.Bytes(), Diagnostics{nullptr}), 0);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(s.intraMatrix[kZigZagScan[i]], intra[i]);
    EXPECT_EQ(s.nonIntraMatrix[kZigZagScan[i]], nonIntra[i]);
  }

  // With the intra flag at 0, the non-intra matrix starts right after its own flag, at the seventh
  // bit. Its last entry is 150 + 63 = 213.
  BitWriter onlyNonIntra;
  onlyNonIntra.Put(3, 4).Put(0, 1).Put(1, 1);
  for (uint8_t v : nonIntra) onlyNonIntra.Put(v, 8);
  onlyNonIntra.Put(0, 2);
  // No sequence header has filled in defaults here, so an intra matrix that is not loaded stays at
  // zero.
  StreamState t;
  ParseExtension(t, onlyNonIntra.Bytes(), Diagnostics{nullptr});
  EXPECT_EQ(t.nonIntraMatrix[kZigZagScan[63]], 213);
  EXPECT_EQ(t.intraMatrix[0], 0) << "intra matrix not loaded";
}

// The four f_codes 3, 4, 5 and 6 differ so that swapped fields are noticed. Each is stored less
// one, as the number of residual bits: 2, 3, 4 and 5.
TEST(Extension, PictureCodingExtensionFields) {
  BitWriter w;
  w.Put(8, 4).Put(3, 4).Put(4, 4).Put(5, 4).Put(6, 4);  // f_codes
  w.Put(2, 2).Put(2, 2);                                // intra_dc_precision, bottom field
  // In order: top field first 1, frame prediction with frame DCT 0, concealment vectors 1,
  // quantiser scale type 1, intra VLC format 1, alternate scan 1, repeat first field 1, and a
  // chroma flag that is not checked.
  w.Put(1, 1).Put(0, 1).Put(1, 1).Put(1, 1).Put(1, 1).Put(1, 1).Put(1, 1).Put(0, 1);
  w.Put(1, 1).Put(0, 1).Put(0, 6);
  StreamState s;
  ASSERT_EQ(ParseExtension(s, w.Bytes(), Diagnostics{nullptr}), 0);
  EXPECT_EQ(s.forwardRSize, 2);
  EXPECT_EQ(s.forwardVRSize, 3);
  EXPECT_EQ(s.backwardRSize, 4);
  EXPECT_EQ(s.backwardVRSize, 5);
  EXPECT_EQ(s.intraDcPrecision, 2);
  EXPECT_EQ(s.pictureStructure, 2);
  EXPECT_EQ(s.topFieldFirst, 1);
  EXPECT_EQ(s.framePredFrameDct, 0);
  EXPECT_EQ(s.concealmentVectors, 1);
  EXPECT_EQ(s.qScaleType, 1);
  EXPECT_EQ(s.intraVlcFormat, 1);
  EXPECT_EQ(s.scanTable, &kAlternateScan);
  EXPECT_EQ(s.repeatFirstField, 1);
  EXPECT_EQ(s.progressiveFrame, 1);
}

std::vector<uint8_t> PictureHeader(int type, int fullPelF, int fF, int fullPelB, int fB) {
  BitWriter w;
  w.Put(5, 10).Put(type, 3).Put(0xFFFF, 16).Put(fullPelF, 1).Put(fF, 3).Put(fullPelB, 1).Put(fB, 3).Put(0, 4);
  return w.Bytes();
}

// MPEG-1 has one f_code per direction, stored less one in the RSize field (4 gives 3, 7 gives 6).
// The VRSize field carries the full-pel flag instead.
TEST(PictureHeader, TypeAndMpeg1Vectors) {
  StreamState s;
  s.pictureStructure = 3;
  EXPECT_EQ(ParsePictureHeader(s, PictureHeader(3, 1, 4, 0, 7)), 0);
  EXPECT_EQ(s.pictureCodingType, 3);
  EXPECT_EQ(s.forwardVRSize, 1);
  EXPECT_EQ(s.forwardRSize, 3);
  EXPECT_EQ(s.backwardVRSize, 0);
  EXPECT_EQ(s.backwardRSize, 6);
}

// After a frame picture secondField is 0. Each header that follows a field flips it, so three
// fields in a row give 1, 0, 1.
TEST(PictureHeader, FieldPicturesArePaired) {
  StreamState s;
  s.pictureStructure = 3;
  ParsePictureHeader(s, PictureHeader(1, 0, 7, 0, 7));
  EXPECT_EQ(s.secondField, 0) << "after a frame picture";
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    s.pictureStructure = 1;  // the previous picture was a field
    ParsePictureHeader(s, PictureHeader(2, 0, 7, 0, 7));
    seen.push_back(s.secondField);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
}

class CaptionRecorder : public CaptionSink {
 public:
  std::vector<std::vector<uint8_t>> blocks;
  // Copies the bytes, because the span refers to a temporary vector that is gone once the
  // HandleUserData statement ends.
  void DeliverCaptionBlock(std::span<const uint8_t> b) override { blocks.emplace_back(b.begin(), b.end()); }
};

// Blocks must start with the letters CC; the GA94 unit and the single byte, too short for that
// prefix, are dropped. A forwarded block stops before the 0, 0, 1 of the next start code.
TEST(UserData, OnlyCaptionDataIsForwarded) {
  CaptionRecorder sink;
  HandleUserData(std::vector<uint8_t>{'C', 'C', 1, 0xF8, 0, 0, 1}, &sink);
  HandleUserData(std::vector<uint8_t>{'G', 'A', '9', '4', 0, 0, 1}, &sink);
  HandleUserData(std::vector<uint8_t>{'C'}, &sink);
  // A cut unit has no closing prefix: the block ends with the unit.
  HandleUserData(std::vector<uint8_t>{'C', 'C', 7, 0, 0}, &sink);
  ASSERT_EQ(sink.blocks.size(), 2u);
  EXPECT_EQ(sink.blocks[0], (std::vector<uint8_t>{'C', 'C', 1, 0xF8}));
  EXPECT_EQ(sink.blocks[1], (std::vector<uint8_t>{'C', 'C', 7, 0, 0}));
}

}  // namespace
}  // namespace kovalmo
