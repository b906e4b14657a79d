/*
 * Finds the tooltip for a control number by searching a fixed table; an unlisted number gives no
 * value.
 */
#include "player/shell/tooltip_texts.h"

#include <array>
#include <utility>

namespace solvanta {

std::optional<QString> ToolTipForCommand(int command) {
  // The size is written out, so adding a row means raising the 10 as well.
  static constexpr std::array<std::pair<int, const char*>, 10> kTexts = {{
      {40003, "Play"},
      {40004, "Pause"},
      {40005, "Stop"},
      {40006, "FastForward"},
      {40007, "Rewind"},
      {40008, "Next Chapter"},
      {40009, "Previous Chapter"},
      {40010, "Root Menu / Resume"},
      {40016, "Full Screen"},
      {40029, "Step Forward"},
  }};
  for (const auto& [number, text] : kTexts) {
    if (number == command) return QString::fromLatin1(text);
  }
  return std::nullopt;
}

}  // namespace solvanta
