// The caption screen as overlay markup.
#include "player/dvd/captions/caption_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvanta::captions {
namespace {

// Starting with one empty string makes n line breaks give n + 1 lines, so a trailing break would
// show up as an extra empty line in the row count.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// The line without its tags and with the escapes undone.
std::string Plain(const std::string& line) {
  std::string out;
  bool tag = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // The flag is set before the character is tested and cleared after it, so both angle brackets
    // are dropped along with the tag between them.
    if (line[i] == '<') tag = true;
    if (!tag) {
      if (line.compare(i, 5, "&amp;") == 0) {
        out += '&';
        // Together with the loop's own step this passes the five characters of the escape. It
        // stops on the semicolon, so the tag check below sees no bracket.
        i += 4;
      } else if (line.compare(i, 4, "&lt;") == 0) {
        out += '<';
        i += 3;
      } else if (line.compare(i, 4, "&gt;") == 0) {
        out += '>';
        i += 3;
      } else {
        out += line[i];
      }
    }
    if (line[i] == '>') tag = false;
  }
  return out;
}

// The style is a copy whose character is replaced for each cell, so callers pass 0 there. Nothing
// is bounds-checked: column plus text length must stay within 32.
void Write(CaptionScreen& screen, int row, int column, const std::u32string& text, CaptionCell style = {}) {
  for (char32_t c : text) {
    style.ch = c;
    screen.At(row, column++) = style;
  }
}

TEST(CaptionMarkup, EmptyScreenDrawsNothing) { EXPECT_EQ(CaptionMarkup(CaptionScreen{}), ""); }

TEST(CaptionMarkup, EveryRowKeepsItsPlaceAndWidth) {
  CaptionScreen screen;
  Write(screen, 0, 0, U"TOP");
  Write(screen, 14, 29, U"END");
  const std::vector<std::string> lines = Lines(CaptionMarkup(screen));
  ASSERT_EQ(lines.size(), 15u);
  // Each line is 34 wide, the 32 columns and one more on either side: 1 + 3 + 30 here, and 30 + 3
  // + 1 for END, which ends in the last column.
  EXPECT_EQ(Plain(lines[0]), " TOP" + std::string(30, ' '));
  EXPECT_EQ(Plain(lines[14]), std::string(30, ' ') + "END ");
  // Compared without stripping tags, so an empty row must hold bare spaces and no box.
  for (int row = 1; row < 14; ++row) EXPECT_EQ(lines[static_cast<size_t>(row)], std::string(34, ' ')) << row;
}

TEST(CaptionMarkup, TextStandsOnABoxOneColumnWider) {
  CaptionScreen screen;
  Write(screen, 3, 4, U"HI");
  const std::string line = Lines(CaptionMarkup(screen))[3];
  // Columns 4 and 5 land at places 5 and 6 of the line; the box takes places 4 to 7, leaving 4
  // spaces before and 26 after.
  EXPECT_EQ(line, std::string(4, ' ') + "<span foreground=\"#FFFFFF\" background=\"#000000\"> HI </span>" +
                      std::string(26, ' '));
}

TEST(CaptionMarkup, AttributesAndEscapes) {
  CaptionScreen screen;
  Write(screen, 0, 0, U"a<&>", {0, CaptionColour::kGreen, true, false});
  Write(screen, 0, 4, U"\u266A", {0, CaptionColour::kMagenta, false, true});
  const std::string line = Lines(CaptionMarkup(screen))[0];
  // The letter must follow the tag directly, so the box's leading space may not be part of the
  // underlined run.
  EXPECT_NE(line.find("<span foreground=\"#00FF00\" background=\"#000000\" underline=\"single\">a&lt;&amp;&gt;</span>"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("<span foreground=\"#FF00FF\" background=\"#000000\" style=\"italic\">\u266A</span>"),
            std::string::npos)
      << line;
  EXPECT_EQ(Plain(line), " a<&>\u266A" + std::string(28, ' '));
}

}  // namespace
}  // namespace solvanta::captions
