#include "player/dvd/captions/cea608_decoder.h"

#include <algorithm>

namespace solvanta::captions {
namespace {

// The standard set is ASCII but for these positions.
char32_t StandardCharacter(uint8_t code) {
  switch (code) {
    case 0x27:
      return U'\u2019';
    case 0x2A:
      return U'\u00E1';
    case 0x5C:
      return U'\u00E9';
    case 0x5E:
      return U'\u00ED';
    case 0x5F:
      return U'\u00F3';
    case 0x60:
      return U'\u00FA';
    case 0x7B:
      return U'\u00E7';
    case 0x7C:
      return U'\u00F7';
    case 0x7D:
      return U'\u00D1';
    case 0x7E:
      return U'\u00F1';
    case 0x7F:
      return U'\u2588';
    default:
      return code;
  }
}

// Second bytes 0x30..0x3F after 0x11. Position 9 is the transparent space.
constexpr char32_t kTransparentSpace = 0xFFFF;
constexpr char32_t kSpecial[16] = {U'\u00AE', U'\u00B0', U'\u00BD', U'\u00BF',         U'\u2122', U'\u00A2',
                                   U'\u00A3', U'\u266A', U'\u00E0', kTransparentSpace, U'\u00E8', U'\u00E2',
                                   U'\u00EA', U'\u00EE', U'\u00F4', U'\u00FB'};

// Second bytes 0x20..0x3F after 0x12 (Spanish, French, miscellaneous) and
// after 0x13 (Portuguese, German, Danish).
constexpr char32_t kExtended12[32] = {U'\u00C1', U'\u00C9', U'\u00D3', U'\u00DA', U'\u00DC', U'\u00FC', U'\u2018',
                                      U'\u00A1', U'*',      U'\'',     U'\u2014', U'\u00A9', U'\u2120', U'\u2022',
                                      U'\u201C', U'\u201D', U'\u00C0', U'\u00C2', U'\u00C7', U'\u00C8', U'\u00CA',
                                      U'\u00CB', U'\u00EB', U'\u00CE', U'\u00CF', U'\u00EF', U'\u00D4', U'\u00D9',
                                      U'\u00F9', U'\u00DB', U'\u00AB', U'\u00BB'};
constexpr char32_t kExtended13[32] = {U'\u00C3', U'\u00E3', U'\u00CD', U'\u00CC', U'\u00EC', U'\u00D2', U'\u00F2',
                                      U'\u00D5', U'\u00F5', U'{',      U'}',      U'\\',     U'^',      U'_',
                                      U'|',      U'~',      U'\u00C4', U'\u00E4', U'\u00D6', U'\u00F6', U'\u00DF',
                                      U'\u00A5', U'\u00A4', U'\u00A6', U'\u00C5', U'\u00E5', U'\u00D8', U'\u00F8',
                                      U'\u250C', U'\u2510', U'\u2514', U'\u2518'};

// Caption row (1..15) of a preamble address code by the low three bits of
// its first byte and bit 5 of its second.
constexpr int kPreambleRow[8][2] = {{11, 11}, {1, 2}, {3, 4}, {12, 13}, {14, 15}, {5, 6}, {7, 8}, {9, 10}};

// Colours of the attribute codes 0..6; 7 is italics (in white).
constexpr CaptionColour kColours[7] = {CaptionColour::kWhite,  CaptionColour::kGreen, CaptionColour::kBlue,
                                       CaptionColour::kCyan,   CaptionColour::kRed,   CaptionColour::kYellow,
                                       CaptionColour::kMagenta};

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool CaptionScreen::RowEmpty(int row) const {
  const auto& cells = cells_[Index(row)];
  return std::all_of(cells.begin(), cells.end(), [](const CaptionCell& c) { return c.ch == 0; });
}

bool CaptionScreen::Empty() const {
  for (int row = 0; row < kCaptionRows; ++row)
    if (!RowEmpty(row)) return false;
  return true;
}

std::string CaptionScreen::RowText(int row) const {
  const auto& cells = cells_[Index(row)];
  size_t end = cells.size();
  while (end > 0 && cells[end - 1].ch == 0) --end;
  std::string out;
  for (size_t i = 0; i < end; ++i) AppendUtf8(out, cells[i].ch ? cells[i].ch : U' ');
  return out;
}

bool Cea608Decoder::Decode(uint8_t first, uint8_t second) {
  first &= 0x7F;
  second &= 0x7F;
  // Padding neither acts nor separates a control code from its repeat.
  if (first == 0 && second == 0) return false;
  if (first >= 0x10 && first <= 0x1F) {
    const std::pair<uint8_t, uint8_t> code{first, second};
    if (lastControl_ == code) {
      lastControl_.reset();
      return false;
    }
    lastControl_ = code;
    channelOne_ = (first & 0x08) == 0;
    if (!channelOne_) return false;
    return Control(first, second);
  }
  lastControl_.reset();
  // 0x01..0x0F start extended data services, which line 21 carries in field 2.
  if (first < 0x20 || !channelOne_ || style_ == Style::kText) return false;
  bool changed = Put(StandardCharacter(first));
  if (second >= 0x20) changed = Put(StandardCharacter(second)) || changed;
  return changed;
}

bool Cea608Decoder::Control(uint8_t first, uint8_t second) {
  if (second >= 0x40) return Preamble(first, second);
  if (second < 0x20) return false;
  switch (first) {
    case 0x11:
      if (second < 0x30) {
        // Mid-row code: a colour ends italics, italics keep the colour; it
        // shows as a space with the new attributes.
        if (style_ == Style::kText) return false;
        const int attribute = (second >> 1) & 0x07;
        if (attribute == 7) {
          italic_ = true;
        } else {
          colour_ = kColours[attribute];
          italic_ = false;
        }
        underline_ = (second & 0x01) != 0;
        return Put(U' ');
      } else {
        if (style_ == Style::kText) return false;
        const char32_t ch = kSpecial[second - 0x30];
        if (ch != kTransparentSpace) return Put(ch);
        // The transparent space leaves its cell empty.
        const bool shown = WritesDisplayed();
        const int column = std::min(column_, kCaptionColumns - 1);
        const bool changed = Target().At(row_, column).ch != 0;
        Target().At(row_, column) = {};
        column_ = std::min(column_ + 1, kCaptionColumns);
        return shown && changed;
      }
    case 0x12:
    case 0x13: {
      if (style_ == Style::kText || second >= 0x40) return false;
      // An extended character replaces the standard one sent before it
      // for decoders that lack the extended set.
      const char32_t ch = (first == 0x12 ? kExtended12 : kExtended13)[second - 0x20];
      const bool erased = Backspace();
      return Put(ch) || erased;
    }
    case 0x14:
    case 0x15:
      if (second < 0x30) return MiscControl(second);
      return false;
    case 0x17:
      if (second >= 0x21 && second <= 0x23 && style_ != Style::kText) {
        if (column_ < kCaptionColumns - 1) column_ = std::min(column_ + (second - 0x20), kCaptionColumns - 1);
      }
      return false;
    default:
      // Background attributes (0x10) and the rest are not drawn.
      return false;
  }
}

bool Cea608Decoder::Preamble(uint8_t first, uint8_t second) {
  if (style_ == Style::kText) return false;
  int row = kPreambleRow[first & 0x07][(second & 0x20) ? 1 : 0] - 1;
  bool changed = false;
  if (style_ == Style::kRollUp) {
    // The roll-up window keeps its depth and moves with its base row.
    row = std::max(row, rollUpRows_ - 1);
    if (row != row_) {
      CaptionScreen moved;
      for (int i = 0; i < rollUpRows_; ++i) {
        const int from = row_ - i;
        const int to = row - i;
        if (from < 0 || to < 0) break;
        for (int c = 0; c < kCaptionColumns; ++c) moved.At(to, c) = displayed_.At(from, c);
      }
      changed = !(moved == displayed_);
      displayed_ = moved;
    }
  }
  row_ = row;
  const int code = second & 0x1F;
  underline_ = (code & 0x01) != 0;
  italic_ = false;
  colour_ = CaptionColour::kWhite;
  if (code & 0x10) {
    column_ = ((code >> 1) & 0x07) * 4;
  } else {
    column_ = 0;
    const int attribute = (code >> 1) & 0x07;
    if (attribute == 7)
      italic_ = true;
    else
      colour_ = kColours[attribute];
  }
  return changed;
}

bool Cea608Decoder::MiscControl(uint8_t second) {
  switch (second) {
    case 0x20:  // resume caption loading
      style_ = Style::kPopOn;
      return false;
    case 0x21:  // backspace
      if (style_ == Style::kText) return false;
      return Backspace();
    case 0x24: {  // delete to end of row
      if (style_ == Style::kText) return false;
      bool changed = false;
      for (int c = column_; c < kCaptionColumns; ++c) {
        changed = changed || Target().At(row_, c).ch != 0;
        Target().At(row_, c) = {};
      }
      return changed && WritesDisplayed();
    }
    case 0x25:
    case 0x26:
    case 0x27: {  // roll-up with 2, 3 or 4 rows
      const int rows = second - 0x23;
      bool changed = false;
      if (style_ != Style::kRollUp) {
        changed = !displayed_.Empty();
        displayed_.Clear();
        loading_.Clear();
        row_ = kCaptionRows - 1;
        column_ = 0;
        colour_ = CaptionColour::kWhite;
        underline_ = italic_ = false;
      } else {
        // A smaller window drops the rows above it.
        for (int r = 0; r <= row_ - rows; ++r) {
          changed = changed || !displayed_.RowEmpty(r);
          displayed_.ClearRow(r);
        }
      }
      style_ = Style::kRollUp;
      rollUpRows_ = rows;
      if (row_ < rows - 1) row_ = rows - 1;
      return changed;
    }
    case 0x29:  // resume direct captioning
      style_ = Style::kPaintOn;
      return false;
    case 0x2A:  // text restart
    case 0x2B:  // resume text display
      style_ = Style::kText;
      return false;
    case 0x2C: {  // erase displayed memory
      const bool changed = !displayed_.Empty();
      displayed_.Clear();
      return changed;
    }
    case 0x2D:  // carriage return
      return CarriageReturn();
    case 0x2E:  // erase non-displayed memory
      loading_.Clear();
      return false;
    case 0x2F: {  // end of caption: the loaded caption is shown
      const bool changed = !(displayed_ == loading_);
      std::swap(displayed_, loading_);
      style_ = Style::kPopOn;
      return changed;
    }
    default:  // flash on and the reserved codes
      return false;
  }
}

bool Cea608Decoder::CarriageReturn() {
  if (style_ != Style::kRollUp) return false;
  // The window's top row rolls out; the others move up one.
  const int top = std::max(row_ - rollUpRows_ + 1, 0);
  bool changed = false;
  for (int r = top + 1; r <= row_; ++r) {
    for (int c = 0; c < kCaptionColumns; ++c) {
      changed = changed || displayed_.At(r - 1, c) != displayed_.At(r, c);
      displayed_.At(r - 1, c) = displayed_.At(r, c);
    }
  }
  changed = changed || !displayed_.RowEmpty(row_);
  displayed_.ClearRow(row_);
  column_ = 0;
  return changed;
}

bool Cea608Decoder::Put(char32_t ch) {
  if (style_ == Style::kText) return false;
  const int column = std::min(column_, kCaptionColumns - 1);
  CaptionCell& cell = Target().At(row_, column);
  const CaptionCell next{ch, colour_, underline_, italic_};
  const bool changed = cell != next;
  cell = next;
  column_ = std::min(column_ + 1, kCaptionColumns);
  return changed && WritesDisplayed();
}

bool Cea608Decoder::Backspace() {
  if (column_ == 0) return false;
  --column_;
  CaptionCell& cell = Target().At(row_, column_);
  const bool changed = cell.ch != 0;
  cell = {};
  return changed && WritesDisplayed();
}

}  // namespace solvanta::captions
