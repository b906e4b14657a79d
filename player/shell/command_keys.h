#pragma once
// The letters the player answers, wherever they are typed, and what each
// does with a clip or a DVD open.
#include <QChar>
#include <optional>

namespace solvanta {

enum class OpenMedia { kNothing, kClip, kDvd };

struct LetterCommand {
  int command;
  // Carried out before the key handler returns rather than posted (full
  // screen and original size, which move the window the key came from).
  bool immediate;
};

// The command for a letter typed while `media` is open, not counting the
// letters every situation shares ("k", " "). Only lower-case letters act.
std::optional<LetterCommand> CommandForLetter(QChar letter, OpenMedia media);

}  // namespace solvanta
