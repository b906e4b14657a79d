#include "player/playback/video/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace solvanta {

void SetStaysOnTop(QWidget* window, bool onTop) {
  if (QWindow* handle = window->windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

QRect WorkAreaOf(const QWidget* main, const QWidget* fallback) {
  const QScreen* screen = main && main->screen() ? main->screen() : nullptr;
  if (!screen && fallback) screen = fallback->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 738);
}

}  // namespace solvanta
