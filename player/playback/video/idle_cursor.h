#pragma once
// IdleCursor: the mouse cursor of a video window in full screen. Every mouse
// message shows it and restarts the idle time; the window's cursor timer
// hides it once the mouse has been idle for more than 100 s.
#include <QtGlobal>
#include <functional>
#include <optional>

class QWidget;

namespace solvanta {

class IdleCursor {
 public:
  static constexpr qint64 kIdleMs = 100000;

  // `clock` gives milliseconds from any fixed point (a monotonic clock when
  // none is given).
  explicit IdleCursor(QWidget* window, std::function<qint64()> clock = {});

  void SetClock(std::function<qint64()> clock);
  // Shows the cursor and restarts the idle time.
  void NoteActivity();
  // Milliseconds since the last NoteActivity (0 before the first).
  qint64 IdleMilliseconds() const;
  void Show();
  // Hides the cursor when `idleMs` is more than kIdleMs.
  void HideIfIdle(qint64 idleMs);

 private:
  QWidget* window_;
  std::function<qint64()> clock_;
  std::optional<qint64> lastActivity_;
  bool hidden_ = false;
};

}  // namespace solvanta
