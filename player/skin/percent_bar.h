#pragma once
// Progress areas: the Main look with the Selected look filled in up to the
// percentage that the last press or drag set.
#include "player/skin/hover_button.h"

namespace solvanta {

class CSkinDialog;

class CPercentBar : public CHoverButton {
 public:
  explicit CPercentBar(QWidget* parent);

  bool vertical = false;
  bool pressed() const { return pressed_; }
  int percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
  int percent_ = 0;
};

class CSkinProgress : public CPercentBar {
 public:
  explicit CSkinProgress(CSkinDialog& owner);

  QString controlName;
  int controlIndex = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  CSkinDialog& owner_;
};

}  // namespace solvanta
