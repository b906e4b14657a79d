/*
 * Measures a font to get the base units that dialog layouts are scaled by.
 */
#include "player/shell/dialog_units.h"

#include <QFontMetrics>

namespace solvanta {

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // A width of 390 gives 15, then 16 / 2 = 8 for an average of 7.5.
  baseWidth_ = (letters / 26 + 1) / 2;  // the average over 52, rounded
  baseHeight_ = metrics.height();
}

}  // namespace solvanta
