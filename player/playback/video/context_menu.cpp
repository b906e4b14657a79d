/*
 * Turns the player's state into a list of menu entries, and such a list into a QMenu.
 * VideoContextMenu only makes data, so what is greyed or checked is settled before any widget
 * exists; BuildMenu then walks the list through AddEntries, which calls itself for pop-ups. A
 * built menu is a snapshot and does not follow later state changes.
 */
#include "player/playback/video/context_menu.h"

#include <QMenu>

namespace solvanta {
namespace {

MenuEntry Item(int command, const char* text, bool enabled = true, bool checked = false) {
  return MenuEntry{command, QString::fromLatin1(text), enabled, checked, {}};
}

// The empty text of a default entry is what AddEntries takes for a separator.
MenuEntry Separator() { return MenuEntry{}; }

// `children` must not be empty, or AddEntries would add a plain item with command 0.
MenuEntry Popup(const char* text, std::vector<MenuEntry> children) {
  return MenuEntry{0, QString::fromLatin1(text), true, false, std::move(children)};
}

void AddEntries(QMenu& menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    if (entry.text.isEmpty()) {
      menu.addSeparator();
    } else if (!entry.children.empty()) {
      AddEntries(*menu.addMenu(entry.text), entry.children);
    } else {
      QAction* action = menu.addAction(entry.text);
      action->setData(entry.command);
      action->setEnabled(entry.enabled);
      // Only checked items become checkable, so an unchecked channel looks like a plain item.
      action->setCheckable(entry.checked);
      action->setChecked(entry.checked);
    }
  }
}

}  // namespace

std::vector<MenuEntry> VideoContextMenu(bool stillImage, bool fullScreen, int state, int balance) {
  if (stillImage) {
    // QMenu draws the text after a tab in its shortcut column; that binds no key.
    return {Item(40016, "FullScreen\tm", true, fullScreen),
            Item(40036, "Original size (100%)\tn"),
            Item(40037, "Half size (50%)"),
            Item(40039, "Double size (200%)"),
            Separator(),
            Item(40009, "Previous\tz"),
            Item(40008, "Next\tb"),
            Separator(),
            Item(40001, "About "),
            Item(40047, "Close")};
  }
  // States 3 and 4 set none of these flags, so Play, Pause and Stop are all enabled; paused (1)
  // greys only Pause.
  const bool stopped = state == 0;
  const bool paused = state == 1;
  const bool playing = state == 2;
  return {Item(40016, "Full Screen\tm", true, fullScreen),
          Item(40036, "Original Size\tn"),
          Item(40039, "Double Size"),
          Separator(),
          Item(40003, "Play\tx", !playing),
          Item(40004, "Pause\tc", !stopped && !paused),
          Item(40005, "Stop\tv", !stopped),
          Item(40061, "Skip Forward\tq"),
          Item(40062, "Skip Backward\tw"),
          Popup("Scan", {Item(40006, "Fast Forward\tf"), Item(40007, "Fast Backward\tr"),
                         Item(40063, "Slow Forward\td"), Item(40029, "Step Forward\ta"),
                         Item(40065, "Step Backward\ts")}),
          Separator(),
          Popup("Audio", {Item(40060, "Stereo Channel", true, balance == 0),
                          Item(40059, "Left Channel", true, balance == -1),
                          Item(40058, "Right Channel", true, balance == 1)}),
          Separator(),
          Item(40001, "About "),
          Item(40047, "Close")};
}

// The parent would delete the menu too, so the returned pointer must let go of it before the
// parent is destroyed.
std::unique_ptr<QMenu> BuildMenu(const std::vector<MenuEntry>& entries, QWidget* parent) {
  auto menu = std::make_unique<QMenu>(parent);
  AddEntries(*menu, entries);
  return menu;
}

}  // namespace solvanta
