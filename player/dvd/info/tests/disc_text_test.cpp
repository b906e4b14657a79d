/*
 * Checks the parsing of disc text tables and the conversion of their character sets, using tables
 * assembled byte by byte. One helper lays out a language unit, another joins units behind a header
 * and pointer list, and both store numbers high byte first. The tests parse the result whole, cut
 * it short or overwrite single fields. Those overwrites use fixed offsets, so a layout change in
 * the helpers must be carried over to them.
 */
#include "player/dvd/info/disc_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace solvanta::dvd {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes high byte first, so 0x1234 is stored as 12 34. The buffer must already reach past at + 1,
// since the subscript does not grow it.
void Put16(Bytes& b, std::size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void Put32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

struct Item {
  uint8_t kind;
  std::string text;
};

// A language unit: header, item pointers, then each item as kind, text, 0x09.
Bytes Unit(const std::vector<Item>& items) {
  // Eight header bytes plus one two-byte pointer per item: with five items the first text starts
  // at offset 18.
  Bytes unit(8 + items.size() * 2);
  Put16(unit, 0, static_cast<uint32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Must run before the item is appended, because the current size is the item's offset from the
    // start of the unit.
    Put16(unit, 8 + i * 2, static_cast<uint32_t>(unit.size()));
    unit.push_back(items[i].kind);
    unit.insert(unit.end(), items[i].text.begin(), items[i].text.end());
    unit.push_back(0x09);
  }
  // Stores the offset of the last byte, not the size, and so can only be written once all items
  // are in place.
  Put32(unit, 4, static_cast<uint32_t>(unit.size() - 1));
  return unit;
}

// The iso string must hold at least two letters, as Table reads exactly the first two.
struct Language {
  const char* iso;
  uint8_t charSet;
  Bytes unit;
};

Bytes Table(const std::vector<Language>& languages) {
  // Twenty header bytes plus eight per language, so a table with one language has its unit at
  // offset 28.
  Bytes table(20 + languages.size() * 8);
  std::memcpy(table.data(), "DVDTEXT-TEST", 12);
  Put16(table, 14, static_cast<uint32_t>(languages.size()));
  for (std::size_t i = 0; i < languages.size(); ++i) {
    const std::size_t at = 20 + i * 8;
    table[at] = static_cast<uint8_t>(languages[i].iso[0]);
    table[at + 1] = static_cast<uint8_t>(languages[i].iso[1]);
    table[at + 3] = languages[i].charSet;
    // The unit's offset counts from the start of the table and is taken before the unit is
    // appended.
    Put32(table, at + 4, static_cast<uint32_t>(table.size()));
    table.insert(table.end(), languages[i].unit.begin(), languages[i].unit.end());
  }
  Put32(table, 16, static_cast<uint32_t>(table.size() - 1));
  return table;
}

// Mixes structure kinds without text (0x01, 0x02) and kinds that carry text, so empty strings have
// to survive parsing in their place.
const std::vector<Item> kKaraokeItems = {
    {0x01, ""}, {0x30, "Sing Along"}, {0x02, ""}, {0x30, "Movie"}, {0x31, "Track one"}};

TEST(DiscText, ReadsEveryLanguageWithKindsAndTexts) {
  const Bytes table = Table({{"en", kCharSetIso646, Unit(kKaraokeItems)},
                             {"de", kCharSetIso8859_1, Unit({{0x30, "Gr\xFC\xDF"}})}});
  const DiscText text = ParseTextDataTable(table);
  ASSERT_EQ(text.languages.size(), 2u);
  const DiscTextLanguage& en = text.languages[0];
  EXPECT_TRUE(en.readable);
  // The two letters are packed with the first in the high byte: "en" is 0x656E.
  EXPECT_EQ(en.languageCode, ('e' << 8) | 'n');
  const std::vector<DiscTextString> expected = {
      {0x01, ""}, {0x30, "Sing Along"}, {0x02, ""}, {0x30, "Movie"}, {0x31, "Track one"}};
  EXPECT_EQ(en.strings, expected);
  ASSERT_TRUE(text.languages[1].readable);
  EXPECT_EQ(text.languages[1].strings, (std::vector<DiscTextString>{{0x30, "Gr\u00FC\u00DF"}}));
}

TEST(DiscText, FoundThroughTheVideoManagerSectorPointer) {
  // Two sectors of 2048 bytes: the first holds the header and the second the text table, which
  // sector number 1 at 0xD4 points to.
  Bytes ifo(2048 * 2);
  std::memcpy(ifo.data(), "DVDVIDEO-VMG", 12);
  Put32(ifo, 0xD4, 1);
  const Bytes table = Table({{"en", kCharSetIso646, Unit(kKaraokeItems)}});
  std::copy(table.begin(), table.end(), ifo.begin() + 2048);
  EXPECT_EQ(ParseDiscText(ifo).languages.size(), 1u);

  Put32(ifo, 0xD4, 0);  // no text data
  EXPECT_TRUE(ParseDiscText(ifo).languages.empty());
  // Times 2048 this is 2^41, which wraps to 0 in 32 bits, so a narrow multiplication would wrongly
  // land inside the file.
  Put32(ifo, 0xD4, 0x40000000);  // a sector past the file
  EXPECT_TRUE(ParseDiscText(ifo).languages.empty());
  ifo[0] = 'X';  // not a video manager
  // A valid sector is put back so that only the damaged signature can explain the empty result.
  Put32(ifo, 0xD4, 1);
  EXPECT_TRUE(ParseDiscText(ifo).languages.empty());
}

TEST(DiscText, TruncatedTableGivesNoLanguages) {
  const Bytes table = Table({{"en", kCharSetIso646, Unit(kKaraokeItems)}});
  // Tries every shorter length from 0 up to one byte missing. The header still states the full
  // extent, so even the smallest cut must reject the table.
  for (std::size_t size = 0; size < table.size(); ++size) {
    const DiscText text = ParseTextDataTable(std::span(table).first(size));
    EXPECT_TRUE(text.languages.empty()) << "cut at " << size;
  }
}

TEST(DiscText, LyingSizesAreRefused) {
  const Bytes good = Table({{"en", kCharSetIso646, Unit(kKaraokeItems)}});
  // Twenty header bytes plus the single eight-byte language entry.
  const std::size_t unitStart = 28;
  // The flag separates damage to the table itself, which leaves no languages, from damage to one
  // language, which stays listed but unreadable and without strings.
  struct Lie {
    const char* what;
    std::size_t at;
    int width;
    uint32_t value;
    bool languageListed;
  };
  // Offset 14 is the language count, 16 the table's end and 24 the unit pointer. Within the unit,
  // 0 is the item count, 4 its end and 8 the first item pointer.
  const Lie lies[] = {
      {"more units than the table holds", 14, 16, 1000, false},
      {"table larger than the bytes", 16, 32, 0x7FFFFFFF, false},
      {"unit starting past the table", 24, 32, 5000, true},
      {"unit starting inside the pointers", 24, 32, 4, true},
      {"more items than the unit holds", unitStart, 16, 2000, true},
      {"unit larger than the table", unitStart + 4, 32, 5000, true},
      {"item starting past the unit", unitStart + 8, 16, 4000, true},
      {"item starting inside the item pointers", unitStart + 8, 16, 2, true},
  };
  for (const Lie& lie : lies) {
    // Each case starts from an intact copy, so just one field is wrong at a time.
    Bytes bad = good;
    if (lie.width == 16) Put16(bad, lie.at, lie.value);
    else Put32(bad, lie.at, lie.value);
    const DiscText text = ParseTextDataTable(bad);
    if (!lie.languageListed) {
      EXPECT_TRUE(text.languages.empty()) << lie.what;
      continue;
    }
    ASSERT_EQ(text.languages.size(), 1u) << lie.what;
    EXPECT_FALSE(text.languages[0].readable) << lie.what;
    EXPECT_TRUE(text.languages[0].strings.empty()) << lie.what;
  }
}

TEST(DiscText, AnItemWithoutTerminatorEndsAtTheNextItem) {
  Bytes unit = Unit({{0x30, "First"}, {0x30, "Second"}});
  // Drop the terminator of the first item by overwriting it with a letter.
  const std::size_t firstEnd = 8 + 2 * 2 + 1 + 5;
  // The offset is 8 header bytes, 4 pointer bytes, 1 kind byte and 5 letters, which makes 18. This
  // assertion catches a layout change before the wrong byte is overwritten.
  ASSERT_EQ(unit[firstEnd], 0x09);
  unit[firstEnd] = 'X';
  const DiscText text = ParseTextDataTable(Table({{"en", kCharSetIso646, unit}}));
  ASSERT_EQ(text.languages.size(), 1u);
  // The first text runs up to where the second item starts, so the letter written over the
  // terminator becomes part of it.
  EXPECT_EQ(text.languages[0].strings,
            (std::vector<DiscTextString>{{0x30, "FirstX"}, {0x30, "Second"}}));
}

TEST(DiscText, CharacterSets) {
  // The length comes from strlen, so inputs passed through this helper cannot contain a zero byte.
  auto bytes = [](const char* s) {
    return Bytes(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + std::strlen(s));
  };
  EXPECT_EQ(ConvertDiscText(bytes("Caf\xE9"), kCharSetIso8859_1), "Caf\u00E9");
  // ISO 646 is a seven-bit set, so 0xE9 has no meaning there and becomes a question mark.
  EXPECT_EQ(ConvertDiscText(bytes("Caf\xE9"), kCharSetIso646), "Caf?");
  // "nihon" in Shift JIS.
  EXPECT_EQ(ConvertDiscText(bytes("\x93\xFA\x96\x7B"), kCharSetShiftJis), "\u65E5\u672C");
  // A cut double-byte character does not take the rest with it.
  EXPECT_EQ(ConvertDiscText(bytes("\x93\xFA\x96"), kCharSetShiftJis), "\u65E5?");
  // Control characters would break the view's lines.
  EXPECT_EQ(ConvertDiscText(bytes("a\nb\rc"), kCharSetIso646), "a?b?c");
  // Plain ASCII takes one byte per character in the output, so size() can be compared with the
  // character limit.
  const std::string longText(3000, 'x');
  EXPECT_EQ(ConvertDiscText(bytes(longText.c_str()), kCharSetIso646).size(), kMaxDiscTextChars);
}

}  // namespace
}  // namespace solvanta::dvd
