#pragma once
// Window placement helpers shared by the clip and DVD video windows.
#include <QRect>

class QWidget;

namespace solvanta {

// Puts `window` into or out of the always-on-top group through its native
// window: QWidget::setWindowFlags would hide the window to re-create it, and
// hiding the main window (a dialog in its modal loop) ends the program.
void SetStaysOnTop(QWidget* window, bool onTop);

// The work area of the screen `main` is on (else of `fallback`'s screen,
// else of the primary screen; 1024 x 738 when there is no screen at all).
QRect WorkAreaOf(const QWidget* main, const QWidget* fallback);

}  // namespace solvanta
