#include "player/shell/command_keys.h"

#include <array>

namespace solvanta {
namespace {

struct LetterRow {
  char letter;
  int clip;  // 0: no command
  int dvd;
};

constexpr std::array<LetterRow, 17> kLetters = {{
    {'a', 40029, 40029},
    {'b', 40008, 40008},
    {'c', 40004, 40004},
    {'d', 40063, 40063},
    {'e', 40064, 0},
    {'f', 40006, 40006},
    {'g', 0, 40022},
    {'h', 0, 40023},
    {'m', 40016, 40016},
    {'n', 40036, 40036},
    {'q', 40061, 40061},
    {'r', 40007, 40007},
    {'s', 40065, 0},
    {'v', 40005, 40005},
    {'w', 40062, 40062},
    {'x', 40003, 40003},
    {'z', 40009, 40009},
}};

}  // namespace

std::optional<LetterCommand> CommandForLetter(QChar letter, OpenMedia media) {
  if (media == OpenMedia::kNothing) return std::nullopt;
  for (const LetterRow& row : kLetters) {
    if (letter != QLatin1Char(row.letter)) continue;
    const int command = media == OpenMedia::kClip ? row.clip : row.dvd;
    if (command == 0) return std::nullopt;
    // The clip engine carries full screen and size out at once; a DVD's
    // window takes every letter as a posted command.
    const bool immediate = media == OpenMedia::kClip && (row.letter == 'm' || row.letter == 'n');
    return LetterCommand{command, immediate};
  }
  return std::nullopt;
}

}  // namespace solvanta
