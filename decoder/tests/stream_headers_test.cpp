// The headers of the generated test streams, as the header parsers read them.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "decoder/headers.h"
#include "decoder/scanner.h"
#include "decoder/start_codes.h"
#include "test_streams.h"

namespace kovalmo {
namespace {

// Parses every header of a generated stream the way the decode loop does.
class HeaderCollector : public UnitHandler {
 public:
  // Carried through the whole stream, so after Collect it holds the values of the last header that
  // set each field.
  StreamState state;
  int sequenceHeaders = 0;
  std::string pictureTypes;
  std::vector<int> structures;
  int HandleUnit(uint8_t code, std::span<const uint8_t> unit, uint8_t) override {
    if (code == kSequenceHeaderCode) {
      EXPECT_EQ(ParseSequenceHeader(state, unit), 0);
      ++sequenceHeaders;
    } else if (code == kExtensionCode) {
      EXPECT_EQ(ParseExtension(state, unit, Diagnostics{}), 0);
      // The top four bits of the first byte identify the extension; 8 is the picture coding
      // extension. The structure is read after parsing because ParseExtension is what stores it.
      if ((unit[0] >> 4) == 8) structures.push_back(state.pictureStructure);
    } else if (code == kPictureStartCode) {
      ParsePictureHeader(state, unit);
      // Maps coding types 1 to 4 to I, P, B and D, and 0 to '?'. Letters are appended in stream
      // order, not display order.
      pictureTypes += "?IPBD"[state.pictureCodingType & 7];
    }
    return 0;
  }
};

// Scans the whole file in one call and returns the collector by value, with its final state and
// the lists gathered on the way.
HeaderCollector Collect(const std::string& name) {
  HeaderCollector c;
  DecoderContext scanner;
  ScanUnits(scanner, c, ReadTestStream(name));
  return c;
}

TEST(RealStreams, Mpeg1Stream) {
  const auto c = Collect("mpeg1_352x288.m1v");
  EXPECT_GE(c.sequenceHeaders, 1);
  EXPECT_EQ(c.state.mpeg1, 1);
  EXPECT_EQ(c.state.codedWidth, 352);
  EXPECT_EQ(c.state.codedHeight, 288);
  EXPECT_EQ(c.state.frameRateCode, 3);
  // Coded order: the P picture comes before the B pictures that are shown ahead of it, as they are
  // predicted from it.
  EXPECT_EQ(c.pictureTypes.substr(0, 4), "IPBB");
  EXPECT_EQ(c.pictureTypes.size(), 12u);
}

TEST(RealStreams, Mpeg2Streams) {
  struct Case {
    const char* name;
    int width, height, rate;
  } cases[] = {{"mpeg2_progressive_352x288.m2v", 352, 288, 3},
               {"mpeg2_interlaced_720x576.m2v", 720, 576, 3},
               {"mpeg2_options_720x480.m2v", 720, 480, 4},
               {"mpeg2_1920x1080.m2v", 1920, 1088, 3}};
  for (const auto& k : cases) {
    const auto c = Collect(k.name);
    EXPECT_EQ(c.state.mpeg1, 0) << k.name;
    EXPECT_EQ(c.state.codedWidth, k.width) << k.name;
    EXPECT_EQ(c.state.codedHeight, k.height) << k.name;
    EXPECT_EQ(c.state.frameRateCode, k.rate) << k.name;
    EXPECT_EQ(c.pictureTypes[0], 'I') << k.name;
    // Each MPEG-2 picture header must be followed by exactly one picture coding extension, so the
    // counts agree.
    EXPECT_EQ(c.structures.size(), c.pictureTypes.size()) << k.name;
  }
}

TEST(RealStreams, CodingOptionsReachTheState) {
  const auto c = Collect("mpeg2_options_720x480.m2v");
  // Compares addresses: the state points at a shared scan table rather than holding a copy.
  EXPECT_EQ(c.state.scanTable, &kAlternateScan);
  EXPECT_EQ(c.state.intraVlcFormat, 1);
  EXPECT_EQ(c.state.qScaleType, 1);
  EXPECT_EQ(c.state.framePredFrameDct, 0);
  EXPECT_EQ(c.state.progressiveSequence, 0);
  EXPECT_EQ(c.state.pictureStructure, 3);
}

TEST(RealStreams, CustomMatrices) {
  const auto c = Collect("mpeg2_matrices_352x288.m2v");
  // The generator's intra matrix is 8 + column + 2 * row, raster order.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(c.state.intraMatrix[i], 8 + i % 8 + (i / 8) * 2) << i;
  // The default non-intra matrix is 16 throughout, so this entry alone would not show that a
  // custom one was loaded; the 33 in the last entry does.
  EXPECT_EQ(c.state.nonIntraMatrix[0], 16);
  EXPECT_EQ(c.state.nonIntraMatrix[63], 33);
}

}  // namespace
}  // namespace kovalmo
