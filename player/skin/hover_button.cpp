#include "player/skin/hover_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "player/skin/skin_events.h"

namespace solvanta {

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);  // skin controls are not tab stops
  setMouseTracking(true);
}

void CHoverButton::SetTooltipText(const QString& text, bool activate) {
  setToolTip(activate ? text : QString());
}

const QImage& CHoverButton::CurrentImage() const {
  if (twoState) return mainImage;
  if (isDown()) return selectedImage;
  if (hover_) return overImage;
  if (!isEnabled()) return disabledImage;
  return mainImage;
}

void CHoverButton::paintEvent(QPaintEvent*) {
  const QImage& image = CurrentImage();
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), image, rect());
}

void CHoverButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // Entering with the left button held (a drag from elsewhere) does not light
  // the control, nor does anything while the application is in the background.
  if ((QApplication::mouseButtons() & Qt::LeftButton) && !hover_) return;
  if (QApplication::activeWindow() != nullptr) SetHover(true);
}

void CHoverButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  SetHover(false);
}

void CHoverButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  SetHover(false);
}

void CHoverButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();  // the release opens the menu; the window must not see it
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    PostPopupRequest(Qt::RightButton, *event);
    event->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
  QAbstractButton::mouseMoveEvent(event);
  event->accept();  // movement over a control is not movement over the body
}

void CHoverButton::SetHover(bool on) {
  if (hover_ == on) return;
  hover_ = on;
  update();
}

void CHoverButton::PostPopupRequest(Qt::MouseButton button, const QMouseEvent& event) {
  QCoreApplication::postEvent(
      window(), new CPopupScreenPointEvent(button, event.globalPosition().toPoint()));
}

}  // namespace solvanta
