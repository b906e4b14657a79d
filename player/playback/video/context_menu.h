#pragma once
// The video window's context menus: "VCDMENU" for clips and "STILLMENU" for
// still images, with their check marks and greyed items worked out from the
// engine's state, as data that a QMenu is then built from.
#include <QString>
#include <memory>
#include <vector>

class QMenu;
class QWidget;

namespace solvanta {

struct MenuEntry {
  int command = 0;  // 0 for separators and pop-ups
  QString text;     // empty for a separator
  bool enabled = true;
  bool checked = false;
  std::vector<MenuEntry> children;  // a pop-up when not empty
};

// `state`: 0 stopped, 1 paused, 2 playing, 3 closed, 4 scanning;
// `balance`: -1 left, 0 stereo, 1 right.
std::vector<MenuEntry> VideoContextMenu(bool stillImage, bool fullScreen, int state, int balance);

// Each command item's QAction carries its command number as data().
std::unique_ptr<QMenu> BuildMenu(const std::vector<MenuEntry>& entries, QWidget* parent);

}  // namespace solvanta
