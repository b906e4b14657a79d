#include "decoder/bitstream.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovalmo {
namespace {

TEST(ReadBits, ReadsMostSignificantFirstAcrossBytes) {
  const std::vector<uint8_t> unit = {0xA5, 0x3C, 0xFF};
  int pos = 0;
  EXPECT_EQ(ReadBits(unit, 3, pos), 0b101u);
  EXPECT_EQ(ReadBits(unit, 9, pos), 0b001010011u);
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(ReadBits(unit, 12, pos), 0xCFFu);
}

TEST(ReadBits, CountZeroReadsNothing) {
  const std::vector<uint8_t> unit = {0xFF};
  int pos = 3;
  EXPECT_EQ(ReadBits(unit, 0, pos), 0u);
  EXPECT_EQ(pos, 3);
}

TEST(ReadBits, StopsAfterByteFifty) {
  std::vector<uint8_t> unit(60, 0xFF);
  int pos = 49 * 8 + 4;
  // Four bits of byte 49, then one bit of byte 50; the rest are not read.
  EXPECT_EQ(ReadBits(unit, 8, pos), 0b11111000u);
  EXPECT_EQ(pos, 50 * 8 + 1);
}

TEST(ReadBits, NeverReadsPastTheUnit) {
  const std::vector<uint8_t> storage = {0xFF, 0xFF};
  int pos = 4;
  EXPECT_EQ(ReadBits(std::span(storage).first(1), 8, pos), 0xF0u);
  EXPECT_EQ(pos, 8);
}

TEST(BitWindow, RefillKeepsAtLeastFiftySixBitsInStreamOrder) {
  // Eleven data bytes, then the zero padding every unit has.
  std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0xED, 0xCB};
  data.resize(data.size() + 32, 0);
  BitWindow w;
  w.Load(data.data());
  EXPECT_GE(w.count, 56);
  EXPECT_EQ(w.Get(4), 0x1u);
  EXPECT_EQ(w.Get(32), 0x23456789u);
  EXPECT_EQ(w.Position(), data.data() + 4);
  w.Refill();
  EXPECT_GE(w.count, 56);
  EXPECT_EQ(w.Peek(16), 0xABCDu);
  // Refilling again with the window full changes nothing.
  w.Refill();
  EXPECT_EQ(w.Get(28), 0xABCDEF0u);
  EXPECT_EQ(w.PeekSigned(4), 0);
  w.Skip(4);
  w.Need32();
  EXPECT_GE(w.count, 32);
  EXPECT_EQ(w.Get(20), 0xFEDCBu);
  EXPECT_EQ(w.Position(), data.data() + 11);
  EXPECT_EQ(w.PeekSigned(12), 0);
}

TEST(BitWindow, PeekSignedExtendsTheTopBit) {
  const std::vector<uint8_t> data(16, 0xB0);
  BitWindow w;
  w.Load(data.data());
  EXPECT_EQ(w.PeekSigned(4), -5);
  EXPECT_EQ(w.PeekSigned(1), -1);
  w.Skip(1);
  EXPECT_EQ(w.PeekSigned(3), 3);
}

}  // namespace
}  // namespace kovalmo
