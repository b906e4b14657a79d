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

TEST(BitWindow, RefillsTwoBytesWhenBelowSixteenBits) {
  const std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0};
  BitWindow w;
  w.Load(data.data());
  EXPECT_EQ(w.Get(4), 0x1u);
  w.Refill();
  EXPECT_EQ(w.used, -12);
  EXPECT_EQ(w.Peek(16), 0x2345u);
  EXPECT_EQ(w.Get(20), 0x23456u);
  w.Refill();
  EXPECT_EQ(w.Peek(16), 0x789Au);
  w.Skip16Reload();
  EXPECT_EQ(w.Peek(8), 0xBCu);
  EXPECT_EQ(w.PeekSigned(4), -5);
}

}  // namespace
}  // namespace kovalmo
