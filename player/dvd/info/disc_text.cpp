/*
 * Turns the bytes of the video manager IFO into lists of UTF-8 strings, one list per language.
 * ParseDiscText finds the table, ParseTextDataTable checks its header and walks the unit pointers,
 * ParseUnit splits a unit into items, and ConvertDiscText produces the text. The table and its
 * units are passed on as narrower spans, so offsets count from the start of the structure that
 * states them. A bad table header gives an empty result, while a bad unit loses just its own
 * strings.
 */
#include "player/dvd/info/disc_text.h"

#include "player/dvd/info/name_tables.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace solvanta::dvd {
namespace {

constexpr std::size_t kSectorSize = 2048;
constexpr std::size_t kTextDataSectorOffset = 0xD4;
constexpr std::size_t kTableHeaderSize = 20;
constexpr std::size_t kUnitPointerSize = 8;
constexpr std::size_t kUnitHeaderSize = 8;
constexpr uint8_t kItemTerminator = 0x09;

// Reads that answer false instead of leaving the span.
class Reader {
 public:
  // Keeps a view, not a copy, so the bytes must outlive the reader.
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool U16(std::size_t at, uint32_t* out) const {
    // Subtracting after the first test cannot wrap, while `at + 2` could for a huge offset. With
    // 10 bytes, `at` 9 leaves 1 and is refused. On failure `*out` keeps the caller's value.
    if (at > bytes_.size() || bytes_.size() - at < 2) return false;
    *out = static_cast<uint32_t>(bytes_[at] << 8 | bytes_[at + 1]);
    return true;
  }
  bool U32(std::size_t at, uint32_t* out) const {
    if (at > bytes_.size() || bytes_.size() - at < 4) return false;
    *out = static_cast<uint32_t>(bytes_[at]) << 24 | static_cast<uint32_t>(bytes_[at + 1]) << 16 |
           static_cast<uint32_t>(bytes_[at + 2]) << 8 | bytes_[at + 3];
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// Writes one to three bytes, so the code point must not exceed 0xFFFF. For example 0xE9 becomes
// 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Drops C0 controls and counts characters, so every converted text is one
// clean line of at most kMaxDiscTextChars characters.
std::string CleanUtf8(const std::string& in) {
  std::string out;
  std::size_t chars = 0;
  // The limit counts characters, not bytes: 1024 kanji of three bytes give 3072 bytes of output.
  for (std::size_t i = 0; i < in.size() && chars < kMaxDiscTextChars;) {
    const auto lead = static_cast<uint8_t>(in[i]);
    // The lead byte alone gives the length, which relies on the converters having produced
    // well-formed UTF-8.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    length = std::min(length, in.size() - i);
    // A control character is replaced by one '?' and counts towards the limit, so a line break
    // inside a text cannot split the line.
    if (lead < 0x20 || lead == 0x7F) {
      out += '?';
    } else {
      out.append(in, i, length);
    }
    i += length;
    ++chars;
  }
  return out;
}

std::string ConvertWithIconv(std::span<const uint8_t> bytes, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  // When iconv does not know the character set, the text is empty and the item itself is still
  // listed.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  // iconv wants a pointer to non-const input, hence the copy.
  std::vector<char> input(bytes.begin(), bytes.end());
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Output is kept before the error is looked at, because iconv may have converted good
    // characters ahead of a bad one. E2BIG just means the buffer is full, and the next round
    // continues with the remaining input.
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut sequence: mark it and go on after its first byte.
      out += '?';
      // iconv leaves `in` at the sequence it could not convert, so stepping over one byte
      // guarantees that the loop ends.
      ++in;
      --inLeft;
      // Returns the converter to its initial shift state, which matters for ISO-2022-JP, where
      // escape sequences switch the set in use.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string ConvertDiscText(std::span<const uint8_t> bytes, int charSet) {
  std::string out;
  switch (charSet) {
    case kCharSetIso8859_1:
      // ISO 8859-1 byte values equal their Unicode code points, so no table is needed.
      for (uint8_t b : bytes) AppendUtf8(out, b);
      break;
    case kCharSetShiftJis:
      out = ConvertWithIconv(bytes, "SHIFT_JIS");
      break;
    case kCharSetJis:
      out = ConvertWithIconv(bytes, "ISO-2022-JP");
      break;
    case kCharSetUnicode:
      out = ConvertWithIconv(bytes, "UTF-16BE");
      break;
    default:  // ISO 646 and anything unknown: plain ASCII
      for (uint8_t b : bytes) out += b < 0x80 ? static_cast<char>(b) : '?';
      break;
  }
  return CleanUtf8(out);
}

namespace {

// One language unit: `unit` holds the bytes from its start to the end of the
// table; its own stated size must fit inside them.
bool ParseUnit(std::span<const uint8_t> unit, int charSet, std::vector<DiscTextString>* strings) {
  const Reader r(unit);
  uint32_t items = 0, lastByte = 0;
  if (!r.U16(0, &items) || !r.U32(4, &lastByte)) return false;
  // `lastByte` is the index of the last byte, not a size: a value of 19 needs 20 bytes, and `end`
  // is then 20.
  if (lastByte >= unit.size()) return false;
  const std::size_t end = std::size_t{lastByte} + 1;
  // The start list must fit before it is read; three items take 8 + 6 bytes, so their texts begin
  // at 14 or later.
  if (kUnitHeaderSize + std::size_t{items} * 2 > end) return false;
  const std::size_t firstText = kUnitHeaderSize + std::size_t{items} * 2;

  std::vector<std::size_t> starts(items);
  for (uint32_t i = 0; i < items; ++i) {
    uint32_t start = 0;
    r.U16(kUnitHeaderSize + std::size_t{i} * 2, &start);
    // This range guarantees that the kind byte at `start` can be read. One bad start rejects the
    // unit before any string is stored.
    if (start < firstText || start >= end) return false;
    starts[i] = start;
  }
  // An item ends at its terminator, or at the nearest item that starts after
  // it, or at the unit's end.
  std::vector<std::size_t> sorted = starts;
  // Starts need not be in ascending order on the disc, so the limits come from a sorted copy while
  // the output keeps the disc's order.
  std::sort(sorted.begin(), sorted.end());
  for (const std::size_t start : starts) {
    // Looks for a strictly greater start, so items sharing one start get the same text. With
    // starts 14, 20 and 14, both items at 14 are limited by 20.
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), start);
    const std::size_t limit = next == sorted.end() ? end : *next;
    const int kind = unit[start];
    std::size_t stop = start + 1;
    while (stop < limit && unit[stop] != kItemTerminator) ++stop;
    std::string text;
    // Structure markers keep an empty text whatever bytes follow their kind.
    if (kind > kLastStructureTextKind) text = ConvertDiscText(unit.subspan(start + 1, stop - start - 1), charSet);
    strings->push_back({kind, std::move(text)});
  }
  return true;
}

}  // namespace

DiscText ParseTextDataTable(std::span<const uint8_t> table) {
  DiscText result;
  const Reader r(table);
  uint32_t units = 0, lastByte = 0;
  if (!r.U16(14, &units) || !r.U32(16, &lastByte)) return result;
  if (lastByte >= table.size()) return result;
  // Cutting the table to its stated size stops a unit from reaching into bytes that follow it in
  // the file.
  const std::span<const uint8_t> stated = table.first(std::size_t{lastByte} + 1);
  // Once this holds, the pointer reads in the loop cannot fail, which is why their results are not
  // tested.
  if (kTableHeaderSize + std::size_t{units} * kUnitPointerSize > stated.size()) return result;

  for (uint32_t i = 0; i < units; ++i) {
    const std::size_t at = kTableHeaderSize + std::size_t{i} * kUnitPointerSize;
    DiscTextLanguage language;
    uint32_t code = 0, start = 0;
    r.U16(at, &code);
    r.U32(at + 4, &start);
    language.languageCode = static_cast<uint16_t>(code);
    language.charSet = stated[at + 3];
    const std::size_t pointersEnd = kTableHeaderSize + std::size_t{units} * kUnitPointerSize;
    // A unit may not overlap the header or the pointers; with two units the earliest valid start
    // is 20 + 16 = 36.
    if (start >= pointersEnd && start < stated.size()) {
      language.readable = ParseUnit(stated.subspan(start), language.charSet, &language.strings);
      if (!language.readable) language.strings.clear();
    }
    // Unreadable units are added too, so the list has one entry per pointer.
    result.languages.push_back(std::move(language));
  }
  return result;
}

DiscText ParseDiscText(std::span<const uint8_t> videoManagerIfo) {
  static constexpr char kIdentifier[] = "DVDVIDEO-VMG";
  if (videoManagerIfo.size() < 12 ||
      std::memcmp(videoManagerIfo.data(), kIdentifier, 12) != 0) {
    return {};
  }
  uint32_t sector = 0;
  if (!Reader(videoManagerIfo).U32(kTextDataSectorOffset, &sector) || sector == 0) return {};
  // Computed in 64 bits because a large sector number times 2048 does not fit in 32; sector 3
  // gives 6144.
  const uint64_t offset = uint64_t{sector} * kSectorSize;
  if (offset >= videoManagerIfo.size()) return {};
  return ParseTextDataTable(videoManagerIfo.subspan(static_cast<std::size_t>(offset)));
}

}  // namespace solvanta::dvd
