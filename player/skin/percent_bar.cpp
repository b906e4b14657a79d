/*
 * Keeps a percentage that mouse presses and drags set, and paints the selected image over the main
 * one up to that share. A left press stores the percentage and starts a drag, moves update it
 * while the drag lasts, and the release ends it. The skin version adds reports to the owning
 * dialog: the pointer position on each move and its index on a left release inside.
 */
#include "player/skin/percent_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "player/skin/skin_dialog.h"

namespace solvanta {
namespace {

// Integer division rounds towards zero, so offset 50 of 120 gives 41. A bar without extent gives 0
// instead of dividing by zero.
int PercentOf(int offset, int extent) { return extent > 0 ? offset * 100 / extent : 0; }

}  // namespace

CPercentBar::CPercentBar(QWidget* parent) : CHoverButton(parent) {}

void CPercentBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!mainImage.isNull()) painter.drawImage(QPoint(0, 0), mainImage, rect());
  if (selectedImage.isNull()) return;
  // The same rectangle serves as source and target, so the selected image is revealed in place,
  // not scaled. At 41 percent a bar 120 wide shows its first 49 pixels.
  const QRect filled = vertical ? QRect(0, 0, width(), height() * percent_ / 100)
                                : QRect(0, 0, width() * percent_ / 100, height());
  painter.drawImage(filled.topLeft(), selectedImage, filled);
}

void CPercentBar::mousePressEvent(QMouseEvent* event) {
  CHoverButton::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  pressed_ = true;
  percent_ = vertical ? PercentOf(p.y(), height()) : PercentOf(p.x(), width());
  update();
}

void CPercentBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = false;
  CHoverButton::mouseReleaseEvent(event);
}

void CPercentBar::mouseMoveEvent(QMouseEvent* event) {
  CHoverButton::mouseMoveEvent(event);
  if (pressed_ && hover()) {
    percent_ = PercentOf(event->position().toPoint().x(), width());
    update();
  }
}

CSkinProgress::CSkinProgress(CSkinDialog& owner) : CPercentBar(&owner), owner_(owner) {}

void CSkinProgress::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  // The base class ends the press first, so pressed() is already false when the owner is told.
  CPercentBar::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && inside) {
    update();
    owner_.OnProgressIndex(controlIndex);
  }
}

void CSkinProgress::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  owner_.OnSkinMouseOver(controlName, p.x(), p.y());
  CPercentBar::mouseMoveEvent(event);
}

}  // namespace solvanta
