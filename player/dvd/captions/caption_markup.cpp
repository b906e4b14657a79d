/*
 * Turns a caption screen into Pango markup, row by row. Each row is first laid out as 34 positions
 * with their text, box and style, then neighbours that look alike are joined into one span.
 * Positions without a box are written as bare spaces, which keeps the columns aligned.
 */
#include "player/dvd/captions/caption_markup.h"

namespace solvanta::captions {
namespace {

const char* ColourName(CaptionColour colour) {
  switch (colour) {
    case CaptionColour::kGreen:
      return "#00FF00";
    case CaptionColour::kBlue:
      return "#0000FF";
    case CaptionColour::kCyan:
      return "#00FFFF";
    case CaptionColour::kRed:
      return "#FF0000";
    case CaptionColour::kYellow:
      return "#FFFF00";
    case CaptionColour::kMagenta:
      return "#FF00FF";
    case CaptionColour::kWhite:
      break;
  }
  return "#FFFFFF";
}

struct Position {
  std::string text;  // one character, escaped for markup
  bool box = false;  // drawn on the black box
  CaptionCell style;
};

// These characters would otherwise be read as markup and could make Pango reject the whole text.
void AppendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&':
      out += "&amp;";
      return;
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    default:
      break;
  }
  AppendUtf8(out, c);
}

void AppendRow(std::string& out, const CaptionScreen& screen, int row) {
  Position positions[kMarkupColumns];
  for (int p = 0; p < kMarkupColumns; ++p) {
    // Position 0 maps to column -1 and position 33 to column 32, the two pads outside the caption.
    const int column = p - 1;
    const bool inside = column >= 0 && column < kCaptionColumns;
    const CaptionCell* cell = inside ? &screen.At(row, column) : nullptr;
    auto filled = [&](int c) { return c >= 0 && c < kCaptionColumns && screen.At(row, c).ch != 0; };
    Position& pos = positions[p];
    if (cell && cell->ch != 0) {
      AppendEscaped(pos.text, cell->ch);
      pos.box = true;
      pos.style = *cell;
      // With the character cleared, styles compare by attributes alone; otherwise a run would end
      // at nearly every letter.
      pos.style.ch = 0;
    } else {
      pos.text.push_back(' ');
      // Text in columns 0 to 2 fills positions 1 to 3, and this boxes positions 0 and 4 beside it.
      pos.box = filled(column - 1) || filled(column + 1);
    }
  }
  for (int p = 0; p < kMarkupColumns;) {
    int end = p + 1;
    while (end < kMarkupColumns && positions[end].box == positions[p].box && positions[end].style == positions[p].style)
      ++end;
    const Position& first = positions[p];
    if (first.box) {
      out += "<span foreground=\"";
      out += ColourName(first.style.colour);
      out += "\" background=\"#000000\"";
      if (first.style.underline) out += " underline=\"single\"";
      if (first.style.italic) out += " style=\"italic\"";
      out += '>';
    }
    for (int i = p; i < end; ++i) out += positions[i].text;
    if (first.box) out += "</span>";
    p = end;
  }
}

}  // namespace

std::string CaptionMarkup(const CaptionScreen& screen) {
  if (screen.Empty()) return {};
  std::string out;
  for (int row = 0; row < kCaptionRows; ++row) {
    // Empty rows still add their line, so later rows keep their height on the picture.
    if (row > 0) out += '\n';
    AppendRow(out, screen, row);
  }
  return out;
}

}  // namespace solvanta::captions
