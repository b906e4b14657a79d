/*
 * Shows a line of text that scrolls by one character per timer tick when it is estimated not to
 * fit. Setting the text or font goes through Relayout, which decides on scrolling and starts again
 * from the first character; each tick then moves the offset that paintEvent uses. CSkinText passes
 * clicks and movement on to its dialog.
 */
#include "player/skin/marquee_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "player/skin/skin_dialog.h"

namespace solvanta {

QString MarqueeShownText(const QString& text, int scrollOffset, int visibleChars) {
  QString shown = text.mid(scrollOffset);
  // "ABCDEF" at offset 4 with 5 visible becomes "EF   ABCDEF"; the excess is left to the painter's
  // clipping. The condition also means the text is not empty here, so each round adds characters
  // and the loop ends.
  if (visibleChars < text.size()) {
    while (shown.size() < visibleChars) shown += QStringLiteral("   ") + text;
  }
  return shown;
}

CMarqueeText::CMarqueeText(QWidget* parent)
    : CHoverButton(parent), font_(QApplication::font()) {
  timer_.setInterval(kScrollPeriodMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(kScrollTimerId); });
}

void CMarqueeText::SetText(const QString& text) {
  setText(text);
  text_ = text;
  Relayout();
}

void CMarqueeText::SetFont(const QFont& font) {
  font_ = font;
  Relayout();
}

void CMarqueeText::Relayout() {
  // The new text may fit, so the timer restarts only if it is still needed.
  if (scrolling_) timer_.stop();
  // The estimate uses the application font, not the field's own: a wide W
  // keeps it on the safe side for most faces.
  const int wWidth = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('W'));
  // Counts two characters to each W: 200 pixels with a W of 12 give 33.
  visibleChars_ = wWidth > 0 ? width() * 2 / wWidth : static_cast<int>(text_.size());
  scrolling_ = visibleChars_ < text_.size();
  if (scrolling_) timer_.start();
  scrollOffset_ = 0;
  update();
}

void CMarqueeText::OnTimer(int timerId) {
  if (timerId != kScrollTimerId) return;
  ++scrollOffset_;
  // An offset equal to the length is allowed: that tick shows the gap followed by the whole text,
  // and the next returns to 0.
  if (scrollOffset_ > text_.size()) scrollOffset_ = 0;
  update();
}

void CMarqueeText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background.isNull()) painter.drawImage(QPoint(0, 0), background, rect());
  painter.setFont(font_);
  painter.setPen(textColour);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   MarqueeShownText(text_, scrollOffset_, visibleChars_));
}

CSkinText::CSkinText(CSkinDialog& owner) : CMarqueeText(&owner), owner_(owner) {}

void CSkinText::enterEvent(QEnterEvent* event) {
  // Text fields do not light up.
  QAbstractButton::enterEvent(event);
}

void CSkinText::mouseReleaseEvent(QMouseEvent* event) {
  CMarqueeText::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) owner_.OnSkinTextIndex(controlIndex);
}

void CSkinText::mouseMoveEvent(QMouseEvent* event) {
  // Sent whether or not a button is held, in the field's own coordinates.
  const QPoint p = event->position().toPoint();
  owner_.OnSkinMouseOver(controlName, p.x(), p.y());
}

}  // namespace solvanta
