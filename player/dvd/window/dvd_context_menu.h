#pragma once
// The DVD video window's context menu "DVDMENU" as data: its items with
// check marks and greyed entries from the engine's snapshot, and the
// pop-ups listing the disc's subtitle and audio streams, titles and chapters.
// The window turns it into a QMenu with BuildMenu.
#include <QString>
#include <vector>

#include "player/dvd/window/dvd_window_client.h"
#include "player/playback/video/context_menu.h"

namespace solvanta {

// Command numbers of the stream, title and chapter items.
inline constexpr int kSubpictureStreamBase = 45100;  // + stream 0..31
inline constexpr int kAudioStreamBase = 45200;       // + stream 0..7
inline constexpr int kTitleBase = 45300;             // + title 1..99
inline constexpr int kChapterBase = 45400;           // + chapter 1..999
inline constexpr int kMaxSubpictureItems = 32;
inline constexpr int kMaxAudioItems = 8;
inline constexpr int kMaxTitleItems = 99;
inline constexpr int kMaxChapterItems = 999;

// Positions of the pop-ups among the menu's entries (separators count).
inline constexpr int kSubTitlesPosition = 10;
inline constexpr int kAudioLanguagesPosition = 11;
inline constexpr int kTitlePosition = 15;
inline constexpr int kChapterPosition = 16;

// The whole menu. Lists longer than their id ranges allow are cut, so a
// disc's counts never produce another command's number.
std::vector<MenuEntry> DvdContextMenu(const DvdMenuSnapshot& snapshot, bool fullScreen);

// The name a stream's language is listed under: the language's name for the
// ISO 639 code (at most 50 characters), else the name of the attributes'
// language identifier from the player's table ("Unknown" when it has none).
QString StreamLanguageName(const DvdStreamLanguage& language);

}  // namespace solvanta
