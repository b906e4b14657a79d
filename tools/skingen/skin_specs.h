#pragma once
// Geometry and text styles of the shipped skins. The painter draws the
// artwork from these and writes the INI file from the same numbers.
#include <QColor>
#include <QRect>
#include <QString>
#include <vector>

#include "tools/skingen/icons.h"

namespace skingen {

struct ButtonSpec {
  QString name;
  QRect rect;
  Icon icon;
  QString tooltip;
};

struct TextSpec {
  QString name;
  QString face;
  bool bold;
  int height;
  QColor colour;
  QRect rect;
  QString initialText;
};

struct SliderSpec {
  QString name;
  QRect rect;
  bool horizontal;
  int position;
  bool wedge;  // a volume ramp rather than a flat groove
};

struct LabelSpec {
  QString text;
  QPoint at;
  int pixelSize;
  bool bold;
  QColor colour;
  double letterSpacing;
};

struct SkinSpec {
  QString name;  // file stem: <name>.ini, <name>_main.png ...
  QSize size;
  int cornerRadius;
  std::vector<QRect> displays;  // the dark read-out panels
  std::vector<ButtonSpec> buttons;
  std::vector<TextSpec> texts;
  std::vector<SliderSpec> sliders;
  std::vector<LabelSpec> labels;
  QSize positionThumb;
  QSize volumeThumb;
};

SkinSpec ClassicSkin();
SkinSpec SmallSkin();

}  // namespace skingen
