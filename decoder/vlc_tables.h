// Variable-length code tables of ISO/IEC 13818-2 Annex B (which include those
// of ISO/IEC 11172-2), laid out for direct lookup on the top bits of the bit
// window. Each table is built at compile time from the code list as the
// standard prints it, so the lists below can be checked against the standard
// line by line.
#pragma once

#include <array>
#include <cstdint>

namespace kovalmo::vlc {

struct Code {
  const char* bits;  // '0' and '1', spaces ignored
  int value;
};

constexpr int CodeLength(const char* bits) {
  int n = 0;
  for (; *bits; ++bits) n += (*bits == '0' || *bits == '1');
  return n;
}

constexpr uint32_t CodeValue(const char* bits) {
  uint32_t v = 0;
  for (; *bits; ++bits)
    if (*bits == '0' || *bits == '1') v = v << 1 | static_cast<uint32_t>(*bits - '0');
  return v;
}

// A table indexed by the top `IndexBits` bits of the window minus `First`:
// every code of at most `IndexBits` bits fills the entries it prefixes.
template <typename Entry, int IndexBits, uint32_t First, size_t N, typename Make, size_t M>
constexpr std::array<Entry, N> Build(const Code (&codes)[M], Entry fill, Make make) {
  std::array<Entry, N> table{};
  table.fill(fill);
  for (const Code& c : codes) {
    const int length = CodeLength(c.bits);
    if (length > IndexBits) continue;
    const uint32_t lo = CodeValue(c.bits) << (IndexBits - length);
    const uint32_t hi = lo + (1u << (IndexBits - length));
    for (uint32_t i = lo; i < hi; ++i)
      if (i >= First && i - First < N) table[i - First] = make(c.value, length);
  }
  return table;
}

struct ValueLength {
  int8_t value;
  uint8_t length;
};

constexpr ValueLength MakeValueLength(int value, int length) {
  return {static_cast<int8_t>(value), static_cast<uint8_t>(length)};
}

// The code lists keep the rows they were copied in from the standard's tables.
// clang-format off

// B.1 macroblock_address_increment; values are the increment.
inline constexpr Code kAddressIncrementCodes[] = {
    {"1", 1},             {"011", 2},           {"010", 3},           {"0011", 4},
    {"0010", 5},          {"0001 1", 6},        {"0001 0", 7},        {"0000 111", 8},
    {"0000 110", 9},      {"0000 1011", 10},    {"0000 1010", 11},    {"0000 1001", 12},
    {"0000 1000", 13},    {"0000 0111", 14},    {"0000 0110", 15},    {"0000 0101 11", 16},
    {"0000 0101 10", 17}, {"0000 0101 01", 18}, {"0000 0101 00", 19}, {"0000 0100 11", 20},
    {"0000 0100 10", 21}, {"0000 0100 011", 22}, {"0000 0100 010", 23}, {"0000 0100 001", 24},
    {"0000 0100 000", 25}, {"0000 0011 111", 26}, {"0000 0011 110", 27}, {"0000 0011 101", 28},
    {"0000 0011 100", 29}, {"0000 0011 011", 30}, {"0000 0011 010", 31}, {"0000 0011 001", 32},
    {"0000 0011 000", 33}};
inline constexpr uint32_t kAddressEscape = 8;     // 0000 0001 000
inline constexpr uint32_t kAddressStuffing = 15;  // 0000 0001 111
// Window at least 0x10000000: top 5 bits.
inline constexpr auto kAddressIncrement5 =
    Build<ValueLength, 5, 0, 32>(kAddressIncrementCodes, {0, 0}, MakeValueLength);
// Window from 0x03000000 to 0x10000000: top 11 bits, from index 24.
inline constexpr auto kAddressIncrement11 =
    Build<ValueLength, 11, 24, 104>(kAddressIncrementCodes, {0, 0}, MakeValueLength);

// Macroblock flags.
inline constexpr uint8_t kMbIntra = 0x01;
inline constexpr uint8_t kMbPattern = 0x02;
inline constexpr uint8_t kMbBackward = 0x04;
inline constexpr uint8_t kMbForward = 0x08;
inline constexpr uint8_t kMbQuant = 0x10;
inline constexpr uint8_t kMbFieldDct = 0x20;

struct FlagsLength {
  uint8_t flags;
  uint8_t length;
};

constexpr FlagsLength MakeFlagsLength(int value, int length) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(length)};
}

// B.2 (I pictures): a code that is not in the table reads as intra with quant.
inline constexpr FlagsLength kMbTypeI[2] = {{kMbQuant | kMbIntra, 2}, {kMbIntra, 1}};

// B.3 (P pictures), top 5 bits; 00000 reads as the 6-bit intra-with-quant code.
inline constexpr Code kMbTypePCodes[] = {
    {"1", kMbForward | kMbPattern},
    {"01", kMbPattern},
    {"001", kMbForward},
    {"0001 1", kMbIntra},
    {"0001 0", kMbQuant | kMbForward | kMbPattern},
    {"0000 1", kMbQuant | kMbPattern},
    {"00000", kMbQuant | kMbIntra}};
inline constexpr auto kMbTypeP = [] {
  auto t = Build<FlagsLength, 5, 0, 32>(kMbTypePCodes, {0, 0}, MakeFlagsLength);
  t[0].length = 6;
  return t;
}();

// B.4 (B pictures), top 6 bits; 000000 reads as flags 0.
inline constexpr Code kMbTypeBCodes[] = {
    {"10", kMbForward | kMbBackward},
    {"11", kMbForward | kMbBackward | kMbPattern},
    {"010", kMbBackward},
    {"011", kMbBackward | kMbPattern},
    {"0010", kMbForward},
    {"0011", kMbForward | kMbPattern},
    {"0001 1", kMbIntra},
    {"0001 0", kMbQuant | kMbForward | kMbBackward | kMbPattern},
    {"0000 11", kMbQuant | kMbForward | kMbPattern},
    {"0000 10", kMbQuant | kMbBackward | kMbPattern},
    {"0000 01", kMbQuant | kMbIntra},
    {"0000 00", 0}};
inline constexpr auto kMbTypeB = Build<FlagsLength, 6, 0, 64>(kMbTypeBCodes, {0, 6}, MakeFlagsLength);

// B.9 coded_block_pattern.
inline constexpr Code kCodedBlockPatternCodes[] = {
    {"111", 60},        {"1101", 4},        {"1100", 8},        {"1011", 16},       {"1010", 32},
    {"1001 1", 12},     {"1001 0", 48},     {"1000 1", 20},     {"1000 0", 40},     {"0111 1", 28},
    {"0111 0", 44},     {"0110 1", 52},     {"0110 0", 56},     {"0101 1", 1},      {"0101 0", 61},
    {"0100 1", 2},      {"0100 0", 62},     {"0011 11", 24},    {"0011 10", 36},    {"0011 01", 3},
    {"0011 00", 63},    {"0010 111", 5},    {"0010 110", 9},    {"0010 101", 17},   {"0010 100", 33},
    {"0010 011", 6},    {"0010 010", 10},   {"0010 001", 18},   {"0010 000", 34},   {"0001 1111", 7},
    {"0001 1110", 11},  {"0001 1101", 19},  {"0001 1100", 35},  {"0001 1011", 13},  {"0001 1010", 49},
    {"0001 1001", 21},  {"0001 1000", 41},  {"0001 0111", 14},  {"0001 0110", 50},  {"0001 0101", 22},
    {"0001 0100", 42},  {"0001 0011", 15},  {"0001 0010", 51},  {"0001 0001", 23},  {"0001 0000", 43},
    {"0000 1111", 25},  {"0000 1110", 37},  {"0000 1101", 26},  {"0000 1100", 38},  {"0000 1011", 29},
    {"0000 1010", 45},  {"0000 1001", 53},  {"0000 1000", 57},  {"0000 0111", 30},  {"0000 0110", 46},
    {"0000 0101", 54},  {"0000 0100", 58},  {"0000 0011 1", 31}, {"0000 0011 0", 47}, {"0000 0010 1", 55},
    {"0000 0010 0", 59}, {"0000 0001 1", 27}, {"0000 0001 0", 39}, {"0000 0000 1", 0}};
// Window at least 0x20000000: top 7 bits; otherwise top 9 bits (0000 0000 0 reads as 0).
inline constexpr auto kCodedBlockPattern7 =
    Build<ValueLength, 7, 0, 128>(kCodedBlockPatternCodes, {0, 0}, MakeValueLength);
inline constexpr auto kCodedBlockPattern9 =
    Build<ValueLength, 9, 0, 64>(kCodedBlockPatternCodes, {0, 9}, MakeValueLength);

// B.10 motion_code, magnitudes 1..16 (values are magnitude - 1; the sign bit follows).
inline constexpr Code kMotionCodeCodes[] = {
    {"01", 0},          {"001", 1},         {"0001", 2},        {"0000 11", 3},     {"0000 101", 4},
    {"0000 100", 5},    {"0000 011", 6},    {"0000 0101 1", 7}, {"0000 0101 0", 8}, {"0000 0100 1", 9},
    {"0000 0100 01", 10}, {"0000 0100 00", 11}, {"0000 0011 11", 12}, {"0000 0011 10", 13},
    {"0000 0011 01", 14}, {"0000 0011 00", 15}};
// Window from 0x10000000 to 0x80000000: top 4 bits; below: top 10 bits (codes
// below 0000 0011 00 read as magnitude 1 with 10 bits).
inline constexpr auto kMotionCode4 = Build<ValueLength, 4, 0, 16>(kMotionCodeCodes, {0, 0}, MakeValueLength);
inline constexpr auto kMotionCode10 = Build<ValueLength, 10, 0, 64>(kMotionCodeCodes, {0, 10}, MakeValueLength);

// B.12 and B.13 dct_dc_size: window below 0xF8000000: top 5 bits; else the
// luminance table takes the top 9 bits and the chrominance table the top 10.
inline constexpr Code kDcSizeLumaCodes[] = {
    {"100", 0},    {"00", 1},      {"01", 2},        {"101", 3},        {"110", 4},        {"1110", 5},
    {"1111 0", 6}, {"1111 10", 7}, {"1111 110", 8}, {"1111 1110", 9}, {"1111 1111 0", 10}, {"1111 1111 1", 11}};
inline constexpr Code kDcSizeChromaCodes[] = {
    {"00", 0},      {"01", 1},       {"10", 2},         {"110", 3},         {"1110", 4},          {"1111 0", 5},
    {"1111 10", 6}, {"1111 110", 7}, {"1111 1110", 8}, {"1111 1111 0", 9}, {"1111 1111 10", 10}, {"1111 1111 11", 11}};
inline constexpr auto kDcSizeLuma5 = Build<ValueLength, 5, 0, 32>(kDcSizeLumaCodes, {0, 0}, MakeValueLength);
inline constexpr auto kDcSizeLuma9 = Build<ValueLength, 9, 0x1F0, 16>(kDcSizeLumaCodes, {0, 0}, MakeValueLength);
inline constexpr auto kDcSizeChroma5 = Build<ValueLength, 5, 0, 32>(kDcSizeChromaCodes, {0, 0}, MakeValueLength);
inline constexpr auto kDcSizeChroma10 =
    Build<ValueLength, 10, 0x3E0, 32>(kDcSizeChromaCodes, {0, 0}, MakeValueLength);

// DCT coefficients. `run` holds run + 1, or kDctEscape / kDctEnd, so that adding
// it to the running index passes 63 for an escape, the end of block and codes
// that are not in the table. `length` excludes the sign bit.
// Four bytes aligned, so that an entry is loaded whole.
struct alignas(4) DctEntry {
  uint8_t run;
  uint8_t level;
  uint8_t length;
};
inline constexpr uint8_t kDctEscape = 65;
inline constexpr uint8_t kDctEnd = 129;

constexpr int RunLevel(int run, int level) { return run << 8 | level; }
inline constexpr int kEndCode = -1;
inline constexpr int kEscapeCode = -2;

constexpr DctEntry MakeDctEntry(int value, int length) {
  if (value == kEndCode) return {kDctEnd, 0, static_cast<uint8_t>(length)};
  if (value == kEscapeCode) return {kDctEscape, 0, static_cast<uint8_t>(length)};
  return {static_cast<uint8_t>((value >> 8) + 1), static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(length)};
}

// B.14 (table zero), codes up to 10 bits. The first coefficient of a
// non-intra block reads 1s as run 0, level 1 instead.
inline constexpr Code kDctZeroShortCodes[] = {
    {"10", kEndCode},
    {"11", RunLevel(0, 1)},
    {"011", RunLevel(1, 1)},
    {"0100", RunLevel(0, 2)},
    {"0101", RunLevel(2, 1)},
    {"0010 1", RunLevel(0, 3)},
    {"0011 1", RunLevel(3, 1)},
    {"0011 0", RunLevel(4, 1)},
    {"0001 10", RunLevel(1, 2)},
    {"0001 11", RunLevel(5, 1)},
    {"0001 01", RunLevel(6, 1)},
    {"0001 00", RunLevel(7, 1)},
    {"0000 110", RunLevel(0, 4)},
    {"0000 100", RunLevel(2, 2)},
    {"0000 111", RunLevel(8, 1)},
    {"0000 101", RunLevel(9, 1)},
    {"0000 01", kEscapeCode},
    {"0010 0110", RunLevel(0, 5)},
    {"0010 0001", RunLevel(0, 6)},
    {"0010 0101", RunLevel(1, 3)},
    {"0010 0100", RunLevel(3, 2)},
    {"0010 0111", RunLevel(10, 1)},
    {"0010 0011", RunLevel(11, 1)},
    {"0010 0010", RunLevel(12, 1)},
    {"0010 0000", RunLevel(13, 1)},
    {"0000 0010 10", RunLevel(0, 7)},
    {"0000 0011 00", RunLevel(1, 4)},
    {"0000 0010 11", RunLevel(2, 3)},
    {"0000 0011 11", RunLevel(4, 2)},
    {"0000 0010 01", RunLevel(5, 2)},
    {"0000 0011 10", RunLevel(14, 1)},
    {"0000 0011 01", RunLevel(15, 1)},
    {"0000 0010 00", RunLevel(16, 1)}};

// B.15 (table one, intra blocks with intra_vlc_format 1), codes up to 10 bits.
inline constexpr Code kDctOneShortCodes[] = {
    {"0110", kEndCode},
    {"10", RunLevel(0, 1)},
    {"010", RunLevel(1, 1)},
    {"110", RunLevel(0, 2)},
    {"0010 1", RunLevel(2, 1)},
    {"0111", RunLevel(0, 3)},
    {"0011 1", RunLevel(3, 1)},
    {"0001 10", RunLevel(4, 1)},
    {"0011 0", RunLevel(1, 2)},
    {"0001 11", RunLevel(5, 1)},
    {"0000 110", RunLevel(6, 1)},
    {"0000 100", RunLevel(7, 1)},
    {"1110 0", RunLevel(0, 4)},
    {"0000 111", RunLevel(2, 2)},
    {"0000 101", RunLevel(8, 1)},
    {"1111 000", RunLevel(9, 1)},
    {"0000 01", kEscapeCode},
    {"1110 1", RunLevel(0, 5)},
    {"0001 01", RunLevel(0, 6)},
    {"1111 001", RunLevel(1, 3)},
    {"0010 0110", RunLevel(3, 2)},
    {"1111 010", RunLevel(10, 1)},
    {"0010 0001", RunLevel(11, 1)},
    {"0010 0101", RunLevel(12, 1)},
    {"0010 0100", RunLevel(13, 1)},
    {"0001 00", RunLevel(0, 7)},
    {"0010 0111", RunLevel(1, 4)},
    {"1111 1100", RunLevel(2, 3)},
    {"1111 1101", RunLevel(4, 2)},
    {"0000 0010 0", RunLevel(5, 2)},
    {"0000 0010 1", RunLevel(14, 1)},
    {"0000 0011 1", RunLevel(15, 1)},
    {"0000 0011 01", RunLevel(16, 1)},
    {"1111 011", RunLevel(0, 8)},
    {"1111 100", RunLevel(0, 9)},
    {"0010 0011", RunLevel(0, 10)},
    {"0010 0010", RunLevel(0, 11)},
    {"0010 0000", RunLevel(1, 5)},
    {"0000 0011 00", RunLevel(2, 4)},
    {"1111 1010", RunLevel(0, 12)},
    {"1111 1011", RunLevel(0, 13)},
    {"1111 1110", RunLevel(0, 14)},
    {"1111 1111", RunLevel(0, 15)}};

// Codes of 12 bits and more, shared by both tables (table one leaves a few of
// the 12-bit codes unused; they read as in table zero).
inline constexpr Code kDctLongCodes[] = {
    {"0000 0001 1101", RunLevel(0, 8)},    {"0000 0001 1000", RunLevel(0, 9)},
    {"0000 0001 0011", RunLevel(0, 10)},   {"0000 0001 0000", RunLevel(0, 11)},
    {"0000 0001 1011", RunLevel(1, 5)},    {"0000 0001 0100", RunLevel(2, 4)},
    {"0000 0001 1100", RunLevel(3, 3)},    {"0000 0001 0010", RunLevel(4, 3)},
    {"0000 0001 1110", RunLevel(6, 2)},    {"0000 0001 0101", RunLevel(7, 2)},
    {"0000 0001 0001", RunLevel(8, 2)},    {"0000 0001 1111", RunLevel(17, 1)},
    {"0000 0001 1010", RunLevel(18, 1)},   {"0000 0001 1001", RunLevel(19, 1)},
    {"0000 0001 0111", RunLevel(20, 1)},   {"0000 0001 0110", RunLevel(21, 1)},
    {"0000 0000 1101 0", RunLevel(0, 12)}, {"0000 0000 1100 1", RunLevel(0, 13)},
    {"0000 0000 1100 0", RunLevel(0, 14)}, {"0000 0000 1011 1", RunLevel(0, 15)},
    {"0000 0000 1011 0", RunLevel(1, 6)},  {"0000 0000 1010 1", RunLevel(1, 7)},
    {"0000 0000 1010 0", RunLevel(2, 5)},  {"0000 0000 1001 1", RunLevel(3, 4)},
    {"0000 0000 1001 0", RunLevel(5, 3)},  {"0000 0000 1000 1", RunLevel(9, 2)},
    {"0000 0000 1000 0", RunLevel(10, 2)}, {"0000 0000 1111 1", RunLevel(22, 1)},
    {"0000 0000 1111 0", RunLevel(23, 1)}, {"0000 0000 1110 1", RunLevel(24, 1)},
    {"0000 0000 1110 0", RunLevel(25, 1)}, {"0000 0000 1101 1", RunLevel(26, 1)},
    {"0000 0000 0111 11", RunLevel(0, 16)}, {"0000 0000 0111 10", RunLevel(0, 17)},
    {"0000 0000 0111 01", RunLevel(0, 18)}, {"0000 0000 0111 00", RunLevel(0, 19)},
    {"0000 0000 0110 11", RunLevel(0, 20)}, {"0000 0000 0110 10", RunLevel(0, 21)},
    {"0000 0000 0110 01", RunLevel(0, 22)}, {"0000 0000 0110 00", RunLevel(0, 23)},
    {"0000 0000 0101 11", RunLevel(0, 24)}, {"0000 0000 0101 10", RunLevel(0, 25)},
    {"0000 0000 0101 01", RunLevel(0, 26)}, {"0000 0000 0101 00", RunLevel(0, 27)},
    {"0000 0000 0100 11", RunLevel(0, 28)}, {"0000 0000 0100 10", RunLevel(0, 29)},
    {"0000 0000 0100 01", RunLevel(0, 30)}, {"0000 0000 0100 00", RunLevel(0, 31)},
    {"0000 0000 0011 000", RunLevel(0, 32)}, {"0000 0000 0010 111", RunLevel(0, 33)},
    {"0000 0000 0010 110", RunLevel(0, 34)}, {"0000 0000 0010 101", RunLevel(0, 35)},
    {"0000 0000 0010 100", RunLevel(0, 36)}, {"0000 0000 0010 011", RunLevel(0, 37)},
    {"0000 0000 0010 010", RunLevel(0, 38)}, {"0000 0000 0010 001", RunLevel(0, 39)},
    {"0000 0000 0010 000", RunLevel(0, 40)}, {"0000 0000 0011 111", RunLevel(1, 8)},
    {"0000 0000 0011 110", RunLevel(1, 9)}, {"0000 0000 0011 101", RunLevel(1, 10)},
    {"0000 0000 0011 100", RunLevel(1, 11)}, {"0000 0000 0011 011", RunLevel(1, 12)},
    {"0000 0000 0011 010", RunLevel(1, 13)}, {"0000 0000 0011 001", RunLevel(1, 14)},
    {"0000 0000 0001 0011", RunLevel(1, 15)}, {"0000 0000 0001 0010", RunLevel(1, 16)},
    {"0000 0000 0001 0001", RunLevel(1, 17)}, {"0000 0000 0001 0000", RunLevel(1, 18)},
    {"0000 0000 0001 0100", RunLevel(6, 3)}, {"0000 0000 0001 1010", RunLevel(11, 2)},
    {"0000 0000 0001 1001", RunLevel(12, 2)}, {"0000 0000 0001 1000", RunLevel(13, 2)},
    {"0000 0000 0001 0111", RunLevel(14, 2)}, {"0000 0000 0001 0110", RunLevel(15, 2)},
    {"0000 0000 0001 0101", RunLevel(16, 2)}, {"0000 0000 0001 1111", RunLevel(27, 1)},
    {"0000 0000 0001 1110", RunLevel(28, 1)}, {"0000 0000 0001 1101", RunLevel(29, 1)},
    {"0000 0000 0001 1100", RunLevel(30, 1)}, {"0000 0000 0001 1011", RunLevel(31, 1)}};
// clang-format on

inline constexpr DctEntry kDctInvalid = {kDctEnd, 0, 0};

// The codes of 12 to 16 bits, which both tables share, in two tiers: window
// at least 0x00800000: top 13 bits (index below 128); below: top 16 bits
// (index below 128; below 16 no code).
struct DctLongTable {
  std::array<DctEntry, 128> top13;
  std::array<DctEntry, 128> top16;
};
inline constexpr DctLongTable kDctLongTable = {
    Build<DctEntry, 13, 0, 128>(kDctLongCodes, kDctInvalid, MakeDctEntry),
    Build<DctEntry, 16, 0, 128>(kDctLongCodes, kDctInvalid, MakeDctEntry)};

// Codes of up to 10 bits together with their sign bit, indexed by the top 11
// bits of the window, so that one load gives run, level, sign and the whole
// length. `run` is as in DctEntry; the codes this table does not hold (those
// starting with seven zeros) have run kDctLong and length 0.
struct DctShortEntry {
  uint8_t run;
  uint8_t level;
  uint8_t length;  // including the sign bit of a coefficient
  int8_t sign;     // 0 or -1
};
inline constexpr uint8_t kDctLong = 193;
inline constexpr int kDctShortBits = 11;
using DctShortTable = std::array<DctShortEntry, size_t{1} << kDctShortBits>;

template <size_t M>
constexpr DctShortTable BuildDctShortTable(const Code (&shortCodes)[M]) {
  DctShortTable t{};
  const auto codes = Build<DctEntry, kDctShortBits - 1, 0, t.size() / 2>(shortCodes, kDctInvalid, MakeDctEntry);
  for (size_t i = 0; i < t.size(); ++i) {
    const DctEntry e = codes[i >> 1];
    if (i >> (kDctShortBits - 7) == 0) {
      t[i] = {kDctLong, 0, 0, 0};
    } else if (e.run == kDctEnd || e.run == kDctEscape) {
      t[i] = {e.run, 0, e.length, 0};
    } else {
      // The sign is the bit after the code.
      const int sign = (i >> (kDctShortBits - 1 - e.length)) & 1;
      t[i] = {e.run, e.level, static_cast<uint8_t>(e.length + 1), static_cast<int8_t>(-sign)};
    }
  }
  return t;
}

inline constexpr DctShortTable kDctShortZero = BuildDctShortTable(kDctZeroShortCodes);
inline constexpr DctShortTable kDctShortOne = BuildDctShortTable(kDctOneShortCodes);
// The first code of a non-intra block reads 1s as run 0, level 1; by the sign bit.
inline constexpr DctShortEntry kDctFirstOne[2] = {{1, 1, 2, 0}, {1, 1, 2, -1}};

// Table 7-6: quantiser_scale for q_scale_type 1.
inline constexpr std::array<uint8_t, 32> kNonLinearQuantiserScale = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20, 22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

}  // namespace kovalmo::vlc
