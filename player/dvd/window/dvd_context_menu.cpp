/*
 * Builds the menu as a plain list of entries from one snapshot and the full-screen flag; it
 * touches no widget and keeps no state between calls. Stream lists and numbered lists become
 * pop-up children whose command is a base plus an index, and the window hands the chosen number
 * back to the client. The order of the entries is part of the contract, because the position
 * constants in the header index into it: SubTitles must stay entry 10 and Chapter entry 16,
 * separators counted.
 */
#include "player/dvd/window/dvd_context_menu.h"

#include <QLocale>
#include <algorithm>
#include <array>

#include "player/disc/language_names.h"

namespace solvanta {
namespace {

constexpr int kMaxLanguageNameLength = 50;

MenuEntry Item(int command, QString text, bool enabled = true, bool checked = false) {
  return MenuEntry{command, std::move(text), enabled, checked, {}};
}

MenuEntry Item(int command, const char* text, bool enabled = true, bool checked = false) {
  return Item(command, QString::fromLatin1(text), enabled, checked);
}

MenuEntry Separator() { return MenuEntry{}; }

// A pop-up with nothing in it is shown as a greyed item: an entry without
// children would otherwise become a command item.
MenuEntry Popup(const char* text, std::vector<MenuEntry> children) {
  // Read before the children are moved into the entry, since the moved-from vector no longer tells
  // whether there were any.
  const bool empty = children.empty();
  return MenuEntry{0, QString::fromLatin1(text), !empty, false, std::move(children)};
}

// Streams count from 0, so stream 0 gets the base itself and subpicture 31 gets 45131. A
// checkedStream of -1, or one past the cut, checks nothing.
std::vector<MenuEntry> StreamItems(const std::vector<DvdStreamLanguage>& streams, int base, int maxItems,
                                   int checkedStream) {
  std::vector<MenuEntry> items;
  const int count = std::min(static_cast<int>(streams.size()), maxItems);
  for (int i = 0; i < count; ++i)
    items.push_back(Item(base + i, StreamLanguageName(streams[static_cast<std::size_t>(i)]), true,
                         i == checkedStream));
  return items;
}

// Numbers count from 1: title 1 is 45301 and title 99 is 45399, just below the chapter base. A
// count of 0 gives an empty list, and a current of 0 checks nothing. The format must take exactly
// one int.
std::vector<MenuEntry> NumberedItems(const char* format, int base, int count, int maxItems, int current) {
  std::vector<MenuEntry> items;
  const int last = std::min(count, maxItems);
  for (int n = 1; n <= last; ++n)
    items.push_back(Item(base + n, QString::asprintf(format, n), true, n == current));
  return items;
}

}  // namespace

QString StreamLanguageName(const DvdStreamLanguage& language) {
  if (language.code.size() >= 2) {
    const QLocale::Language named = QLocale::codeToLanguage(language.code, QLocale::ISO639Part1);
    // An unrecognised code yields AnyLanguage and falls through to the table lookup.
    if (named != QLocale::AnyLanguage && named != QLocale::C)
      return QLocale::languageToString(named).left(kMaxLanguageNameLength);
  }
  std::array<char, 64> buffer{};
  LookupLanguageName(language.attributeLanguage, buffer.data(), buffer.size());
  return QString::fromLatin1(buffer.data());
}

std::vector<MenuEntry> DvdContextMenu(const DvdMenuSnapshot& s, bool fullScreen) {
  const int state = s.playerState;
  // States 0 and 7 match none of these three flags, so Play, Pause and Stop all stay enabled.
  const bool stopped = state == 2 || state == 3;
  const bool playing = state == 4;
  const bool paused = state == 1 || state == 5;

  // With no navigator there are no streams to ask about: only "Disable",
  // unchecked.
  const bool streamsKnown = state != 0;
  std::vector<MenuEntry> subtitles{Item(40070, "Disable", true, streamsKnown && s.subpicturesDisabled)};
  std::vector<MenuEntry> audio;
  if (streamsKnown) {
    // A current stream may still be set while subtitles are disabled; -1 keeps "Disable" the only
    // checked item.
    const int checkedSubpicture = s.subpicturesDisabled ? -1 : s.currentSubpicture;
    for (MenuEntry& item : StreamItems(s.subpictures, kSubpictureStreamBase, kMaxSubpictureItems, checkedSubpicture))
      subtitles.push_back(std::move(item));
    audio = StreamItems(s.audio, kAudioStreamBase, kMaxAudioItems, s.currentAudio);
  }

  return {Item(40003, "Play\tx", !playing),
          Item(40004, "Pause\tc", !stopped && !paused),
          Item(40005, "Stop\tv", !stopped),
          Item(40006, "Fast Forward\tf"),
          Item(40007, "Fast Backward\tr"),
          Item(40029, "Step Forward\ta"),
          Item(40061, "Skip Forward\tq"),
          Item(40062, "Skip Backward\tw"),
          Separator(),
          Item(40010, "Menu (Root)"),
          Popup("SubTitles", std::move(subtitles)),
          Popup("Audio Languages", std::move(audio)),
          Item(40073, "Audio"),
          Item(40017, "Angle"),
          Item(40015, "Closed Caption", true, s.closedCaptions),
          Popup("Title", NumberedItems("Title %d", kTitleBase, s.titleCount, kMaxTitleItems, s.currentTitle)),
          Popup("Chapter",
                NumberedItems("Chapter %d", kChapterBase, s.chapterCount, kMaxChapterItems, s.currentChapter)),
          Separator(),
          Item(40016, "Full Screen\tm", true, fullScreen),
          Item(40036, "Original size\tn"),
          Item(40037, "Half size (50%)"),
          Item(40039, "Double Size"),
          Separator(),
          Item(40022, "Save Bookmark\tg"),
          Item(40023, "Restore Bookmark\th"),
          Item(40035, "Karaoke"),
          Separator(),
          Item(40001, "About"),
          Item(40047, "Close")};
}

}  // namespace solvanta
