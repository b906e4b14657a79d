#include "decoder/bitstream.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "decoder/vlc_tables.h"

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

// Every entry of a short coefficient table against the code list it was
// built from: each code of up to 10 bits with either sign bit, the codes
// starting with seven zeros left to the long-code tiers, nothing else.
void CheckShortTable(const vlc::DctShortTable& table, std::span<const vlc::Code> codes) {
  using namespace vlc;
  std::vector<int> covered(table.size(), 0);
  for (const Code& c : codes) {
    const int length = CodeLength(c.bits);
    ASSERT_LE(length, 10) << c.bits;
    const bool coefficient = c.value >= 0;
    const int total = length + (coefficient ? 1 : 0);
    for (uint32_t tail = 0; tail < (1u << (kDctShortBits - total)); ++tail) {
      for (uint32_t sign = 0; sign < (coefficient ? 2u : 1u); ++sign) {
        const uint32_t withSign = coefficient ? (CodeValue(c.bits) << 1 | sign) : CodeValue(c.bits);
        const uint32_t index = withSign << (kDctShortBits - total) | tail;
        ++covered[index];
        const DctShortEntry e = table[index];
        ASSERT_EQ(e.length, total) << c.bits;
        if (c.value == kEndCode) {
          EXPECT_EQ(e.run, kDctEnd) << c.bits;
        } else if (c.value == kEscapeCode) {
          EXPECT_EQ(e.run, kDctEscape) << c.bits;
        } else {
          EXPECT_EQ(e.run, (c.value >> 8) + 1) << c.bits;
          EXPECT_EQ(e.level, c.value & 0xFF) << c.bits;
          EXPECT_EQ(e.sign, sign ? -1 : 0) << c.bits;
        }
      }
    }
  }
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_LE(covered[i], 1) << i;
    if (i < 16) {
      EXPECT_EQ(table[i].run, kDctLong) << i;
    } else if (!covered[i]) {
      EXPECT_TRUE(table[i].run == kDctEnd && table[i].length == 0) << i;
    }
  }
}

TEST(DctShortTable, TableZeroHoldsEveryCodeUpToTenBitsWithItsSign) {
  CheckShortTable(vlc::kDctShortZero, vlc::kDctZeroShortCodes);
}

TEST(DctShortTable, TableOneHoldsEveryCodeUpToTenBitsWithItsSign) {
  CheckShortTable(vlc::kDctShortOne, vlc::kDctOneShortCodes);
}

}  // namespace
}  // namespace kovalmo
