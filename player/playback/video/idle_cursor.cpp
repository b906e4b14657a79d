/*
 * Shows and hides a window's cursor by idle time. NoteActivity stamps the clock, IdleMilliseconds
 * measures from that stamp, and HideIfIdle judges the value its caller passes; hidden_ limits
 * setCursor calls to real changes.
 */
#include "player/playback/video/idle_cursor.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QWidget>

namespace solvanta {
namespace {

qint64 MonotonicMilliseconds() {
  // Started on the first call; only differences between readings matter.
  static const QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return started.elapsed();
}

}  // namespace

IdleCursor::IdleCursor(QWidget* window, std::function<qint64()> clock) : window_(window) {
  SetClock(std::move(clock));
}

void IdleCursor::SetClock(std::function<qint64()> clock) {
  clock_ = clock ? std::move(clock) : MonotonicMilliseconds;
}

void IdleCursor::NoteActivity() {
  Show();
  lastActivity_ = clock_();
}

qint64 IdleCursor::IdleMilliseconds() const { return lastActivity_ ? clock_() - *lastActivity_ : 0; }

void IdleCursor::Show() {
  if (!hidden_) return;
  window_->setCursor(Qt::ArrowCursor);
  hidden_ = false;
}

void IdleCursor::HideIfIdle(qint64 idleMs) {
  // An idle time of exactly 100000 still leaves the cursor shown.
  if (hidden_ || idleMs <= kIdleMs) return;
  window_->setCursor(Qt::BlankCursor);
  hidden_ = true;
}

}  // namespace solvanta
