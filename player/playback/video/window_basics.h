#pragma once
// What the clip and DVD video windows have in common as top-level windows.
class QKeyEvent;
class QWidget;

namespace solvanta {

class EngineHost;

// The look both video windows are created with: titled "Video Window", a
// black background, the arrow cursor, mouse moves reported without a
// button held, and the keyboard focus taken on click and tab.
void ApplyVideoWindowLook(QWidget* window);

// Hands the printable characters of `event` to the main window, so that
// letters typed into a video window act as they do there. False when there
// were none (the key is the window's own).
bool ForwardTypedChars(EngineHost& host, const QKeyEvent& event);

}  // namespace solvanta
