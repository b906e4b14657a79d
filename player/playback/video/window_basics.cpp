/*
 * Gives a video window its common appearance and input settings, and passes typed text on to the
 * host one character at a time.
 */
#include "player/playback/video/window_basics.h"

#include <QKeyEvent>
#include <QWidget>

#include "player/shell/engine_api.h"

namespace solvanta {

void ApplyVideoWindowLook(QWidget* window) {
  window->setWindowTitle(QStringLiteral("Video Window"));
  QPalette black = window->palette();
  black.setColor(QPalette::Window, Qt::black);
  window->setPalette(black);
  window->setAutoFillBackground(true);
  window->setCursor(Qt::ArrowCursor);
  window->setMouseTracking(true);
  window->setFocusPolicy(Qt::StrongFocus);
}

bool ForwardTypedChars(EngineHost& host, const QKeyEvent& event) {
  bool forwarded = false;
  for (const QChar ch : event.text()) {
    // Enter, Escape and Backspace carry control characters as their text; skipped here, they leave
    // the result false.
    if (!ch.isPrint()) continue;
    host.HandleChar(ch);
    forwarded = true;
  }
  return forwarded;
}

}  // namespace solvanta
