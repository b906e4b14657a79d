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

void StepFullScreenOrder(QWidget* main, int& toggle) {
  if (toggle == 1) {
    // Lowered rather than hidden: hiding the main dialog ends its loop.
    SetStaysOnTop(main, false);
    main->lower();
  } else {
    // Raised as well: without a window manager the always-on-top group
    // alone does not restack a window that is already shown.
    SetStaysOnTop(main, true);
    main->show();
    main->raise();
  }
  toggle = toggle == 1 ? 0 : 1;
}

void StepWindowedOrder(QWidget* main, QWidget* video, int& toggle, ShowMainWindow show) {
  const bool showMain = show == ShowMainWindow::kYes;
  if (toggle == 0) {
    SetStaysOnTop(main, true);
    if (showMain) main->show();
  } else {
    SetStaysOnTop(main, false);
    if (showMain) main->show();
    video->raise();
  }
  toggle = toggle == 0 ? 1 : 0;
}

}  // namespace solvanta
