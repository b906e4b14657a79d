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

// A left click on a full-screen video window: with `toggle` 1 the main window
// goes out of sight behind the picture, with 0 it comes back above it. Then
// `toggle` flips. The main window keeps its position and size.
void StepFullScreenOrder(QWidget* main, int& toggle);

// Whether a click outside full screen also shows the main window.
enum class ShowMainWindow { kNo, kYes };

// A left click on a video window outside full screen: with `toggle` 0 the
// main window stays above every window, with 1 it leaves that group and
// `video` comes to the top. Then `toggle` flips.
void StepWindowedOrder(QWidget* main, QWidget* video, int& toggle, ShowMainWindow show);

}  // namespace solvanta
