#pragma once
// Requests that skin controls post to the main window: open the drive menu
// (left button) or the Open menu (right button) at a screen point.
#include <QEvent>
#include <QPoint>

namespace solvanta {

// Marker that tells these releases apart from the window's own clicks.
constexpr int POPUP_SCREEN_POINT = 1028;

class CPopupScreenPointEvent : public QEvent {
 public:
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  CPopupScreenPointEvent(Qt::MouseButton button, QPoint screenPoint)
      : QEvent(EventType()), button_(button), screenPoint_(screenPoint) {}

  int marker() const { return POPUP_SCREEN_POINT; }
  Qt::MouseButton button() const { return button_; }
  QPoint screenPoint() const { return screenPoint_; }

 private:
  Qt::MouseButton button_;
  QPoint screenPoint_;
};

}  // namespace solvanta
