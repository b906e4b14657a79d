#pragma once
// Command 12: between the small skin and the skin in use before it.
#include <QString>

namespace solvanta {

struct SkinSwitchState {
  QString currentSkin;
  QString previousSkin;
  bool smallSkin = false;
};

// The skin to load and the state afterwards. `programDir` ends in '/'.
struct SkinSwitchResult {
  QString skinToLoad;
  SkinSwitchState state;
};

SkinSwitchResult ToggleSmallSkin(const SkinSwitchState& state, const QString& programDir);

}  // namespace solvanta
