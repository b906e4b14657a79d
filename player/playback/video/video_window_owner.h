#pragma once
// What the clip video window asks of the engine that owns it. The window is
// the engine's top-level window: its menus, letter keys, timers and the
// graph-event message all end up here, on the UI thread.

namespace solvanta {

class VideoWindowOwner {
 public:
  virtual ~VideoWindowOwner() = default;

  // A command number from the window's context menus (or any other command
  // the window hands on: double click sends 40016).
  virtual void OnWindowCommand(int command) = 0;
  // Timer 2, every 1000 ms: the position poll.
  virtual void OnPositionTimer() = 0;
  // Message 1037 arrived: graph events are waiting. Always on the UI thread.
  virtual void OnGraphNotify() = 0;
  // 0 stopped, 1 paused, 2 playing, 3 closed, 4 scanning: greys menu items.
  virtual int EngineState() const = 0;
  // -1 left, 0 stereo, 1 right: the checked item of the "Audio" menu.
  virtual int BalanceChoice() const = 0;
  // A still image takes "STILLMENU" and the still-image sizing rules.
  virtual bool IsStillImage() const = 0;
};

}  // namespace solvanta
