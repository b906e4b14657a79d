#pragma once
// The disc's text data (TXTDT_MG in VIDEO_TS.IFO): per language, a list of
// strings, each with its kind (the structure markers and content kinds of
// TextKindName) and its text converted to UTF-8 from the unit's character set.
//
// Layout read (big-endian, offsets in bytes):
//   VIDEO_TS.IFO   0x00 "DVDVIDEO-VMG"; 0xD4 u32 sector of TXTDT_MG in the file (0: none)
//   TXTDT_MG       0x00 12-byte identifier; 0x0E u16 language units; 0x10 u32 last byte
//                  (from the table's start); 0x14 one 8-byte search pointer per unit:
//                  u16 language code, reserved byte, character set, u32 unit start
//                  (from the table's start)
//   language unit  0x00 u16 items; 0x04 u32 last byte (from the unit's start);
//                  0x08 one u16 item start per item (from the unit's start)
//   item           kind byte, then the text up to a 0x09 terminator, the next item
//                  or the unit's end
// Nothing is read outside the table's stated size nor outside the bytes given;
// a unit whose pointers or sizes do not fit is kept but marked unreadable.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace solvanta::dvd {

// Character set codes of a text-data language unit.
enum DiscTextCharSet : int {
  kCharSetUnicode = 0x00,
  kCharSetIso646 = 0x01,
  kCharSetJis = 0x10,
  kCharSetIso8859_1 = 0x11,
  kCharSetShiftJis = 0x12,
};

// A string longer than this (in characters) is cut.
constexpr std::size_t kMaxDiscTextChars = 1024;

struct DiscTextString {
  int kind = 0;
  std::string text;  // UTF-8; empty for structure markers
  bool operator==(const DiscTextString&) const = default;
};

struct DiscTextLanguage {
  uint16_t languageCode = 0;  // ISO 639 letters, high byte first
  int charSet = 0;
  bool readable = false;
  std::vector<DiscTextString> strings;
};

struct DiscText {
  std::vector<DiscTextLanguage> languages;
};

// From the bytes of VIDEO_TS.IFO; no languages when the disc has no text data
// or its table cannot be read.
DiscText ParseDiscText(std::span<const uint8_t> videoManagerIfo);
// From the bytes of the text-data table itself (starting at TXTDT_MG).
DiscText ParseTextDataTable(std::span<const uint8_t> table);

// Text bytes in one of the character sets above to UTF-8. Bytes that do not
// convert and control characters become '?'.
std::string ConvertDiscText(std::span<const uint8_t> bytes, int charSet);

}  // namespace solvanta::dvd
