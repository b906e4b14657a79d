#pragma once
// A [BUTTON] entry: reports a click released inside it to the skin window by
// its index. The button named "ID_FILE_EJECT" asks for the drive menu instead.
#include <QString>

#include "player/skin/hover_button.h"

namespace solvanta {

class CSkinDialog;

class CSkinButton : public CHoverButton {
 public:
  explicit CSkinButton(CSkinDialog& owner);

  QString controlName;
  int controlIndex = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  CSkinDialog& owner_;
};

}  // namespace solvanta
