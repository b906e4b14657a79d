/*
 * Passes a skin button's clicks and pointer moves to the owning dialog, except that the eject
 * button posts a popup request wherever the left button is released.
 */
#include "player/skin/skin_button.h"

#include <QMouseEvent>

#include "player/skin/skin_dialog.h"

namespace solvanta {

CSkinButton::CSkinButton(CSkinDialog& owner) : CHoverButton(&owner), owner_(owner) {}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (controlName == QLatin1String("ID_FILE_EJECT")) {
      PostPopupRequest(Qt::LeftButton, *event);
    } else if (rect().contains(event->position().toPoint())) {
      SetHover(false);
      // The owner's handler must not destroy this button, because the base class handler still
      // runs on it afterwards.
      owner_.OnSkinButtonIndex(controlIndex);
    }
  }
  CHoverButton::mouseReleaseEvent(event);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  owner_.OnSkinMouseOver(controlName, p.x(), p.y());
  CHoverButton::mouseMoveEvent(event);
}

}  // namespace solvanta
