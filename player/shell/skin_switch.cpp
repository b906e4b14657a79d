/*
 * Computes which skin file the small-skin command should load and the skin state that follows,
 * without loading anything itself. The result starts as a copy of the given state, and only the
 * fields that change are overwritten.
 */
#include "player/shell/skin_switch.h"

namespace solvanta {

SkinSwitchResult ToggleSmallSkin(const SkinSwitchState& state, const QString& programDir) {
  SkinSwitchResult result{QString(), state};
  SkinSwitchState& next = result.state;
  const bool onSmall = state.currentSkin.endsWith(QLatin1String("small.ini"), Qt::CaseSensitive);
  if (onSmall || state.smallSkin) {
    // A small skin picked from the Load Skin menu counts as the small skin.
    if (onSmall) next.smallSkin = true;
    result.skinToLoad = state.previousSkin.isEmpty()
                            ? programDir + QStringLiteral("skin/classic1.ini")
                            : state.previousSkin;
    // previousSkin stays as it was, so it still names the full-size skin after the switch back.
    next.currentSkin = result.skinToLoad;
    next.smallSkin = !next.smallSkin;
  } else {
    result.skinToLoad = programDir + QStringLiteral("skin/small.ini");
    next.previousSkin = state.currentSkin;
    next.currentSkin = result.skinToLoad;
    next.smallSkin = !next.smallSkin;
  }
  return result;
}

}  // namespace solvanta
