#pragma once
// Text fields of the skin. Text longer than the field can show scrolls one
// character every 500 ms, the end followed by three blanks and the start.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>

#include "player/skin/hover_button.h"

namespace solvanta {

class CSkinDialog;

// What a marquee shows at `scrollOffset` when it can show `visibleChars`.
QString MarqueeShownText(const QString& text, int scrollOffset, int visibleChars);

class CMarqueeText : public CHoverButton {
 public:
  static constexpr int kScrollTimerId = 9;
  static constexpr int kScrollPeriodMs = 500;

  explicit CMarqueeText(QWidget* parent);

  QColor textColour = Qt::black;
  QImage background;

  void SetText(const QString& text);
  void SetFont(const QFont& font);
  // Timer tick; only kScrollTimerId scrolls.
  void OnTimer(int timerId);

  const QString& text() const { return text_; }
  const QFont& font() const { return font_; }
  int scrollOffset() const { return scrollOffset_; }
  int visibleChars() const { return visibleChars_; }
  bool scrolling() const { return scrolling_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Relayout();

  QString text_;
  QFont font_;
  int scrollOffset_ = 0;
  int visibleChars_ = 0;
  bool scrolling_ = false;
  QTimer timer_;
};

class CSkinText : public CMarqueeText {
 public:
  explicit CSkinText(CSkinDialog& owner);

  QString controlName;
  int controlIndex = 0;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  CSkinDialog& owner_;
};

}  // namespace solvanta
