#pragma once
// Parental Levels (120): the eight DVD parental levels to choose from, open
// only while the disc is stopped.
#include <optional>

#include "player/dvd/dialogs/dialog_frame.h"
#include "player/dvd/info/info_views.h"

class QListWidget;

namespace solvanta {

constexpr int kParentalLevels = 8;

// The message shown instead of the dialog while the player is not stopped
// (player states 2 and 3); nothing when it may open.
std::optional<dvd::InfoMessage> ParentalLevelsRefused(int playerState);

class CParentalLevelsDlg : public CDvdDialogFrame {
 public:
  // `current` 1..8 is selected; anything else selects nothing.
  explicit CParentalLevelsDlg(int current, QWidget* parent = nullptr);
  int level() const;  // 1..8, 0 when none is selected
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

// The chosen level, or nothing when cancelled or none was selected.
std::optional<int> AskParentalLevel(QWidget* parent, int current);

}  // namespace solvanta
