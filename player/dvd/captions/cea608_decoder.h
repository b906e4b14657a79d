// An EIA/CEA-608 caption decoder for data channel 1 (CC1): byte pairs of
// line 21 field 1 in, a 15 x 32 caption screen out. Pop-on, roll-up and
// paint-on styles, preamble address and mid-row codes, tab offsets and the
// standard, special and extended character sets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace solvanta::captions {

inline constexpr int kCaptionRows = 15;
inline constexpr int kCaptionColumns = 32;

enum class CaptionColour : uint8_t { kWhite, kGreen, kBlue, kCyan, kRed, kYellow, kMagenta };

struct CaptionCell {
  char32_t ch = 0;  // 0: nothing there, the picture shows through
  CaptionColour colour = CaptionColour::kWhite;
  bool underline = false;
  bool italic = false;
  bool operator==(const CaptionCell&) const = default;
};

// Rows and columns count from 0 (caption row 1 is row 0).
class CaptionScreen {
 public:
  const CaptionCell& At(int row, int column) const { return cells_[Index(row)][Index(column)]; }
  CaptionCell& At(int row, int column) { return cells_[Index(row)][Index(column)]; }
  bool Empty() const;
  bool RowEmpty(int row) const;
  void Clear() { cells_ = {}; }
  void ClearRow(int row) { cells_[Index(row)] = {}; }
  // The row's characters as UTF-8, empty cells as spaces, trailing ones cut.
  std::string RowText(int row) const;
  bool operator==(const CaptionScreen&) const = default;

 private:
  static size_t Index(int i) { return static_cast<size_t>(i); }
  std::array<std::array<CaptionCell, kCaptionColumns>, kCaptionRows> cells_{};
};

// Appends `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

class Cea608Decoder {
 public:
  // One byte pair as sent (odd parity in bit 7 of each byte, stripped
  // here). True when the displayed captions changed.
  bool Decode(uint8_t first, uint8_t second);
  const CaptionScreen& Displayed() const { return displayed_; }
  // Back to the state of a decoder that has seen nothing.
  void Reset() { *this = Cea608Decoder{}; }

 private:
  enum class Style { kPopOn, kRollUp, kPaintOn, kText };

  bool Control(uint8_t first, uint8_t second);
  bool Preamble(uint8_t first, uint8_t second);
  bool MiscControl(uint8_t second);
  bool CarriageReturn();
  // Writes at the cursor of the memory the style writes to; true when
  // that is the displayed one.
  bool Put(char32_t ch);
  bool Backspace();
  bool WritesDisplayed() const { return style_ == Style::kRollUp || style_ == Style::kPaintOn; }
  CaptionScreen& Target() { return WritesDisplayed() ? displayed_ : loading_; }

  CaptionScreen displayed_;
  CaptionScreen loading_;  // the non-displayed memory of pop-on captions
  Style style_ = Style::kPopOn;
  int rollUpRows_ = 2;
  int row_ = kCaptionRows - 1;
  // 0..32: 32 is behind the last column, after a character was written
  // there (a backspace then takes that character back).
  int column_ = 0;
  CaptionColour colour_ = CaptionColour::kWhite;
  bool underline_ = false;
  bool italic_ = false;
  // Data channel of the last control code: characters after a channel 2
  // code belong to CC2 and are not shown.
  bool channelOne_ = true;
  // Control codes are sent twice in a row; the repeat is not acted on.
  std::optional<std::pair<uint8_t, uint8_t>> lastControl_;
};

}  // namespace solvanta::captions
