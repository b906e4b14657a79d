/*
 * Feeds hand-written byte streams to ScanUnits and compares the units that reach a recording
 * handler, each a code byte plus the bytes after it up to and including the next 00 00 01. A
 * DecoderContext carries the partly collected unit from one call to the next, so a test uses one
 * context per stream and may cut that stream anywhere. The last, still open unit is not handed
 * over by scanning; FinishUnit does that, and ResetScanner discards it. The remaining tests cover
 * units that just fit or just exceed kUnitBufferSize.
 */
#include "decoder/scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>


namespace kovalmo {
namespace {

struct Unit {
  uint8_t code;
  std::vector<uint8_t> bytes;
  bool operator==(const Unit&) const = default;
};

// Records every unit it is handed and checks the zero padding behind it.
class RecordingHandler : public UnitHandler {
 public:
  std::vector<Unit> units;
  // Runs parallel to `units`, but stays out of Unit so that comparing units does not involve the
  // code that follows them.
  std::vector<uint8_t> nextCodes;
  int HandleUnit(uint8_t code, std::span<const uint8_t> unit, uint8_t nextCode) override {
    units.push_back({code, {unit.begin(), unit.end()}});
    nextCodes.push_back(nextCode);
    // Reads past the end of the span, which is valid only because the scanner keeps kUnitPadding
    // bytes behind each unit. It has to happen inside the call, as the recorded copy has no
    // padding.
    for (size_t i = 0; i < kUnitPadding; ++i) EXPECT_EQ(unit.data()[unit.size() + i], 0);
    // A nonzero result for code 00 alone lets ReturnsHandlerResults see that ScanUnits adds the
    // results up.
    return code == 0x00 ? 1 : 0;
  }
};

// The unit still open at the end of `stream` is missing from the result, so test streams end with
// an extra start code to close the last unit they check.
std::vector<Unit> ScanWhole(std::span<const uint8_t> stream) {
  DecoderContext scanner;
  RecordingHandler handler;
  ScanUnits(scanner, handler, stream);
  return handler.units;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> v;
  for (int x : values) v.push_back(static_cast<uint8_t>(x));
  return v;
}

TEST(Scanner, SplitsUnitsAtStartCodes) {
  const auto stream = Bytes({0xAA, 0x00, 0x00, 0x01, 0xB3, 0x11, 0x22, 0x00, 0x00, 0x00, 0x01,
                             0x00, 0x33, 0x00, 0x00, 0x01, 0xB7});
  const auto units = ScanWhole(stream);
  ASSERT_EQ(units.size(), 3u);
  // Whatever precedes the first start code forms an unnamed unit.
  EXPECT_EQ(units[0], (Unit{kNoUnitCode, Bytes({0xAA, 0x00, 0x00, 0x01})}));
  // 00 00 00 01: only the last three bytes form the prefix.
  EXPECT_EQ(units[1], (Unit{0xB3, Bytes({0x11, 0x22, 0x00, 0x00, 0x00, 0x01})}));
  EXPECT_EQ(units[2], (Unit{0x00, Bytes({0x33, 0x00, 0x00, 0x01})}));
}

TEST(Scanner, CodeByteDoesNotStartAnotherPrefix) {
  // After the code byte 00, "00 01" is not a start code.
  const auto units = ScanWhole(Bytes({0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB8}));
  // If the code byte 00 counted as a zero of the next prefix, 00 00 01 B3 would match here and
  // give a third unit.
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[1], (Unit{0x00, Bytes({0x00, 0x01, 0xB3, 0x00, 0x00, 0x01})}));
}

// Bytes rich in zeros and ones, so that start codes and partial prefixes
// fall everywhere, also across the boundaries of the pieces.
std::vector<uint8_t> PrefixRichStream(size_t size) {
  // The fixed seed gives the same stream in each run. With about 40% zeros and 10% ones, a prefix
  // starts at roughly 0.4 * 0.4 * 0.1 = 1.6% of positions, about 3200 in 200000 bytes, well above
  // the 1000 units the test demands.
  std::mt19937 rng(11);
  std::vector<uint8_t> s(size);
  for (uint8_t& b : s) {
    const auto roll = rng() % 100;
    b = roll < 40 ? 0x00 : roll < 50 ? 0x01 : static_cast<uint8_t>(rng());
  }
  return s;
}

TEST(Scanner, SameUnitsWhateverThePieces) {
  const auto stream = PrefixRichStream(200000);
  const auto whole = ScanWhole(stream);
  ASSERT_GT(whole.size(), 1000u);

  {
    DecoderContext scanner;
    RecordingHandler handler;
    for (uint8_t b : stream) ScanUnits(scanner, handler, std::span(&b, 1));
    EXPECT_EQ(handler.units, whole) << "fed one byte per call";
  }
  std::mt19937 rng(7);
  for (int run = 0; run < 5; ++run) {
    DecoderContext scanner;
    RecordingHandler handler;
    size_t pos = 0;
    while (pos < stream.size()) {
      // The draw can be 0, so empty pieces are fed too and must change nothing.
      const size_t n = std::min<size_t>(stream.size() - pos, rng() % 5000);
      ScanUnits(scanner, handler, std::span(stream).subspan(pos, n));
      pos += n;
    }
    EXPECT_EQ(handler.units, whole) << "random pieces, run " << run;
  }
}

TEST(Scanner, StartCodeSplitAcrossSamples) {
  DecoderContext scanner;
  RecordingHandler handler;
  const auto a = Bytes({0x00, 0x00, 0x01, 0xB3, 0x55, 0x00, 0x00});
  const auto b = Bytes({0x01, 0xB5, 0x66, 0x00, 0x00, 0x01, 0xB7});
  // Ends after two zeros of a prefix; the 01 that completes it is the first byte of the next call,
  // yet it must close the B3 unit.
  ScanUnits(scanner, handler, a);
  ScanUnits(scanner, handler, b);
  ASSERT_EQ(handler.units.size(), 3u);
  EXPECT_EQ(handler.units[1], (Unit{0xB3, Bytes({0x55, 0x00, 0x00, 0x01})}));
  EXPECT_EQ(handler.units[2], (Unit{0xB5, Bytes({0x66, 0x00, 0x00, 0x01})}));
}

TEST(Scanner, ResetDropsThePartialUnit) {
  DecoderContext scanner;
  RecordingHandler handler;
  ScanUnits(scanner, handler, Bytes({0x00, 0x00, 0x01, 0x00, 0x11, 0x22}));
  // Units[0] is the bare leading prefix, already delivered. The open unit 00 with 11 22 vanishes
  // without a handler call, and its code is forgotten too.
  scanner.ResetScanner();
  ScanUnits(scanner, handler, Bytes({0x33, 0x00, 0x00, 0x01, 0xB3, 0x44, 0x00, 0x00, 0x01, 0xB7}));
  ASSERT_EQ(handler.units.size(), 3u);
  // The picture unit's head was dropped; its tail up to the next start code is unnamed.
  EXPECT_EQ(handler.units[1], (Unit{kNoUnitCode, Bytes({0x33, 0x00, 0x00, 0x01})}));
  EXPECT_EQ(handler.units[2], (Unit{0xB3, Bytes({0x44, 0x00, 0x00, 0x01})}));
}

TEST(Scanner, FinishHandsOverTheCollectedUnitWithTheGivenNextCode) {
  DecoderContext scanner;
  RecordingHandler handler;
  ScanUnits(scanner, handler, Bytes({0x00, 0x00, 0x01, 0xB3, 0x55, 0x66}));
  // No start code closes this unit, so its bytes end at 66 without 00 00 01. The result is the
  // handler's own, 0 for code B3.
  EXPECT_EQ(FinishUnit(scanner, handler, 0xB7), 0);
  ASSERT_EQ(handler.units.size(), 2u);
  EXPECT_EQ(handler.units[1], (Unit{0xB3, Bytes({0x55, 0x66})}));
  EXPECT_EQ(handler.nextCodes[1], 0xB7);
  // The context is back to an empty, unnamed unit, so the same bytes cannot be handed over twice.
  EXPECT_EQ(scanner.writePos, 0u);
  EXPECT_EQ(scanner.unitCode, kNoUnitCode);
}

TEST(Scanner, ReturnsHandlerResults) {
  DecoderContext scanner;
  RecordingHandler handler;
  const auto stream = Bytes({0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0xB7});
  // The leading unnamed unit returns 0 and the two units with code 00 return 1 each, which makes
  // 2.
  EXPECT_EQ(ScanUnits(scanner, handler, stream), 2);
}

// A unit whose bytes (payload plus the closing 00 00 01) number `size`.
std::vector<uint8_t> StreamWithUnitOf(size_t size) {
  std::vector<uint8_t> s = Bytes({0x00, 0x00, 0x01, 0x05});
  // Adds size - 3 filler bytes; writing the test as i + 3 < size avoids unsigned wraparound for
  // sizes below 3. The filler 80 can take no part in a prefix.
  for (size_t i = 0; i + 3 < size; ++i) s.push_back(0x80);
  const auto tail = Bytes({0x00, 0x00, 0x01, 0x06, 0x42, 0x00, 0x00, 0x01, 0xB7});
  s.insert(s.end(), tail.begin(), tail.end());
  return s;
}

// The units of `s`, fed whole or one byte per call.
std::vector<Unit> Scan(const std::vector<uint8_t>& s, bool byteWise) {
  DecoderContext scanner;
  RecordingHandler handler;
  if (byteWise)
    for (uint8_t b : s) ScanUnits(scanner, handler, std::span(&b, 1));
  else
    ScanUnits(scanner, handler, s);
  return handler.units;
}

TEST(Scanner, LongestUnitIsHandedOverWhole) {
  for (bool byteWise : {false, true}) {
    const auto units = Scan(StreamWithUnitOf(kUnitBufferSize), byteWise);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1].code, 0x05);
    // The limit includes the closing prefix but not the code byte.
    EXPECT_EQ(units[1].bytes.size(), kUnitBufferSize);
    EXPECT_EQ(units[2], (Unit{0x06, Bytes({0x42, 0x00, 0x00, 0x01})}));
  }
}

TEST(Scanner, OneByteMoreCutsTheUnit) {
  for (bool byteWise : {false, true}) {
    const auto units = Scan(StreamWithUnitOf(kUnitBufferSize + 1), byteWise);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[1].code, 0x05);
    // The unit has kUnitBufferSize - 2 filler bytes, so the buffer fills up after 00 00 of the
    // closing prefix. The 01 left over becomes an unnamed unit of one byte, and the 06 behind it
    // must still be taken as a start code.
    EXPECT_EQ(units[1].bytes.size(), kUnitBufferSize);
    EXPECT_NE(units[1].bytes.back(), 0x01) << "a cut unit has no closing prefix";
    EXPECT_EQ(units[2], (Unit{kNoUnitCode, Bytes({0x01})}));
    // The start code after the cut is still found.
    EXPECT_EQ(units[3], (Unit{0x06, Bytes({0x42, 0x00, 0x00, 0x01})}));
  }
}

}  // namespace
}  // namespace kovalmo
