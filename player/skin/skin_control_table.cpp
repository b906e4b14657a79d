/*
 * Maps control names to command ids by a linear search through one fixed table, comparing UTF-8
 * bytes, so letter case matters.
 */
#include "player/skin/skin_control_table.h"

namespace solvanta {

// Names are the key here, ids are not unique: 12 stands for both TEXT_POS and ID_CHANGE_SKIN, so
// an id alone does not identify a name. The array size must be changed along with the rows;
// unfilled rows would have an empty name and id 0.
const std::array<SkinControlRow, 31> SkinControlTable = {{
    {"ID_PLAYBACK_PLAY", 40003},
    {"ID_FILE_SELECTDISC", 40018},
    {"ID_PLAYBACK_STOP", 40005},
    {"ID_PLAYBACK_NEXTCHAPTER", 40008},
    {"ID_PLAYBACK_PREVIOUSCHAPTER", 40009},
    {"ID_PLAYBACK_PAUSE", 40004},
    {"ID_FILE_EXIT", 40002},
    {"ID_BUTTON_MINIMIZE", 8},
    {"BUTTON_PLAYLIST", 9},
    {"BUTTON_NEXTTRACK", 16},
    {"BUTTON_PREVTRACK", 17},
    {"ID_SONG_NAME", 10},
    {"ID_PLAYBACK_TIME", 11},
    {"TEXT_POS", 12},
    {"TEXT_HINT", 13},
    {"TRACKBAR_VOLUME", 14},
    {"TRACKBAR_POS", 15},
    {"ID_JUMP_FORWARD", 40061},
    {"ID_JUMP_BACKWARD", 40062},
    {"IDC_BUTTON_CLOSE_PLAYLIST", 1051},
    {"IDC_BUTTON1_FILELIST_LOOP", 1050},
    {"IDC_SLIDER1_PLAYBACK_POSITION", 1039},
    {"IDC_SLIDER1_VOLUME", 1038},
    {"ID_PLAYBACK_STATUS", 18},
    {"ID_PLAY_DISK", 40051},
    {"ID_OPEN_PLAYLIST", 40079},
    {"ID_FILE_EJECT", 40049},
    {"ID_CHANGE_SKIN", 12},
    {"ID_SETUP", 40080},
    {"ID_WEBSITE", 40081},
    {"ID_POPUP_HELP", 40082},
}};

int LookupControlId(const QString& name) {
  // The view below points into these bytes, so they must stay alive until the search ends.
  const QByteArray bytes = name.toUtf8();
  const std::string_view wanted(bytes.constData(), static_cast<size_t>(bytes.size()));
  for (const SkinControlRow& row : SkinControlTable) {
    if (row.name == wanted) return row.id;
  }
  return 0;
}

}  // namespace solvanta
