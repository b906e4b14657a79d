#pragma once
// Commands travel to the main window as posted events carrying their number.
#include <QEvent>

namespace solvanta {

class CCommandEvent : public QEvent {
 public:
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  explicit CCommandEvent(int command) : QEvent(EventType()), command_(command) {}
  int command() const { return command_; }

 private:
  int command_;
};

}  // namespace solvanta
