#pragma once
// Dialog layouts are given in dialog units: a quarter of the font's average
// character width across, an eighth of its height down. Every dialog of the
// player places its controls through this.
#include <QFont>
#include <QRect>

namespace solvanta {

class DialogUnits {
 public:
  // The base units of `font`: the average width of the 52 Latin letters and
  // the line height, in pixels.
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseWidth, int baseHeight) : baseWidth_(baseWidth), baseHeight_(baseHeight) {}

  int X(int units) const { return Scale(units, baseWidth_, 4); }
  int Y(int units) const { return Scale(units, baseHeight_, 8); }
  QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
  QSize Size(int width, int height) const { return {X(width), Y(height)}; }

  int baseWidth() const { return baseWidth_; }
  int baseHeight() const { return baseHeight_; }

 private:
  // units * base / divisor, rounded to the nearest pixel.
  static int Scale(int units, int base, int divisor) {
    const long long product = static_cast<long long>(units) * base;
    return static_cast<int>((product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor);
  }

  int baseWidth_;
  int baseHeight_;
};

}  // namespace solvanta
