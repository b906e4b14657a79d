/*
 * Holds the two window layouts as plain data: pixel rectangles, captions, colours and thumb sizes
 * measured from the window's top left corner. Each function fills a fresh SkinSpec and returns it,
 * and the fonts and colours they share are the constants at the top. Both layouts offer the same
 * buttons, texts and sliders under the same names and differ in placement and size, so a control
 * added to one usually belongs in the other too. Nothing checks for overlaps or for parts outside
 * the window, so moved rectangles have to be worked out by hand.
 */
#include "tools/skingen/skin_specs.h"

namespace skingen {
namespace {

const QString kFace = QStringLiteral("DejaVu Sans");
const QString kMono = QStringLiteral("DejaVu Sans Mono");
const QColor kReadout(124, 245, 228);
const QColor kReadoutDim(92, 178, 170);
const QColor kAmber(255, 184, 76);
const QColor kLabel(132, 146, 160);

}  // namespace

// The display covers x 14 to 314 and y 26 to 88, and the text rectangles must stay inside it. The
// seek slider fills the strip between the display and the bottom row of buttons, which starts at
// 114.
SkinSpec ClassicSkin() {
  SkinSpec s;
  s.name = QStringLiteral("classic1");
  s.size = QSize(440, 150);
  s.cornerRadius = 18;
  s.displays = {QRect(14, 26, 300, 62)};
  // Values follow the member order of ButtonSpec: name, rectangle, icon, tooltip. The transport
  // buttons are 26 high from 114 and the playlist group 22 high from 116, so both are centred on
  // 127. Play is 40 wide instead of 34, and the buttons after it start 6 pixels further right to
  // make up for it.
  s.buttons = {
      {"ID_WEBSITE", QRect(324, 5, 18, 15), Icon::kWebsite, "Homepage"},
      {"ID_POPUP_HELP", QRect(346, 5, 18, 15), Icon::kHelp, "Help"},
      {"ID_CHANGE_SKIN", QRect(368, 5, 18, 15), Icon::kSkin, "Small skin (k)"},
      {"ID_BUTTON_MINIMIZE", QRect(390, 5, 18, 15), Icon::kMinimize, "Minimize"},
      {"ID_FILE_EXIT", QRect(412, 5, 18, 15), Icon::kExit, "Exit"},
      {"ID_FILE_EJECT", QRect(326, 64, 30, 22), Icon::kEject, "Eject"},
      {"ID_FILE_SELECTDISC", QRect(361, 64, 30, 22), Icon::kOpen, "Open media files"},
      {"ID_PLAY_DISK", QRect(396, 64, 30, 22), Icon::kDisc, "Play disc"},
      {"ID_PLAYBACK_PREVIOUSCHAPTER", QRect(14, 114, 34, 26), Icon::kPrevious, "Previous"},
      {"ID_JUMP_BACKWARD", QRect(50, 114, 34, 26), Icon::kJumpBackward, "Skip backward"},
      {"ID_PLAYBACK_PLAY", QRect(86, 114, 40, 26), Icon::kPlay, "Play"},
      {"ID_PLAYBACK_PAUSE", QRect(128, 114, 34, 26), Icon::kPause, "Pause"},
      {"ID_PLAYBACK_STOP", QRect(164, 114, 34, 26), Icon::kStop, "Stop"},
      {"ID_JUMP_FORWARD", QRect(200, 114, 34, 26), Icon::kJumpForward, "Skip forward"},
      {"ID_PLAYBACK_NEXTCHAPTER", QRect(236, 114, 34, 26), Icon::kNext, "Next"},
      {"ID_OPEN_PLAYLIST", QRect(292, 116, 28, 22), Icon::kPlaylist, "Playlist"},
      {"IDC_BUTTON1_FILELIST_LOOP", QRect(322, 116, 28, 22), Icon::kLoop, "Loop playlist"},
      {"IDC_BUTTON_CLOSE_PLAYLIST", QRect(352, 116, 28, 22), Icon::kClearList, "Close and clear playlist"},
      {"ID_SETUP", QRect(398, 116, 28, 22), Icon::kSetup, "Settings"},
  };
  // Rectangles are x, y, width, height. Song name and time lie on the left; playback and loop
  // status share a column from 250 to 308.
  s.texts = {
      {"ID_SONG_NAME", kFace, true, 13, kReadout, QRect(24, 31, 280, 17), "Solvanta"},
      {"ID_PLAYBACK_TIME", kMono, true, 14, kReadout, QRect(24, 50, 222, 20), ""},
      {"ID_PLAYBACK_STATUS", kFace, false, 11, kReadoutDim, QRect(250, 53, 58, 14), ""},
      {"ID_LOOP_STATUS", kFace, true, 11, kAmber, QRect(250, 69, 58, 14), ""},
      {"TEXT_POS", kFace, false, 11, kReadoutDim, QRect(142, 72, 100, 13), ""},
      {"TEXT_HINT", kFace, false, 10, kReadoutDim, QRect(24, 74, 112, 13), ""},
  };
  // After the rectangle come the horizontal flag, the starting position and the wedge flag. The
  // volume slider spans 326 to 426, the same as the row of media buttons below it.
  s.sliders = {
      {"IDC_SLIDER1_PLAYBACK_POSITION", QRect(14, 94, 412, 14), true, 0, false},
      {"IDC_SLIDER1_VOLUME", QRect(326, 42, 100, 16), true, 100, true},
  };
  s.labels = {
      {"SOLVANTA", QPoint(20, 17), 11, true, QColor(150, 214, 208), 2.5},
      {"VOLUME", QPoint(328, 38), 8, true, kLabel, 1.5},
  };
  // Each thumb is as high as its slider's rectangle, 14 and 16 pixels here. Change the two
  // together.
  s.positionThumb = QSize(16, 14);
  s.volumeThumb = QSize(10, 16);
  return s;
}

// A flat layout of 420 by 66: display and seek slider share the span from 12 to 218 on the left,
// and the buttons fill two rows to the right of them.
SkinSpec SmallSkin() {
  SkinSpec s;
  s.name = QStringLiteral("small");
  s.size = QSize(420, 66);
  s.cornerRadius = 14;
  s.displays = {QRect(12, 5, 206, 40)};
  // Top edges of the two button rows. The first row's tallest buttons end at 26, which leaves a
  // gap of 4 before the second row.
  const int row1 = 8;
  const int row2 = 30;
  // Transport buttons are 18 wide at a step of 19, those in the second row 16 wide at a step of
  // 18. Inserting one means moving all that follow it in the row.
  s.buttons = {
      {"ID_PLAYBACK_PREVIOUSCHAPTER", QRect(226, row1, 18, 18), Icon::kPrevious, "Previous"},
      {"ID_JUMP_BACKWARD", QRect(245, row1, 18, 18), Icon::kJumpBackward, "Skip backward"},
      {"ID_PLAYBACK_PLAY", QRect(264, row1, 18, 18), Icon::kPlay, "Play"},
      {"ID_PLAYBACK_PAUSE", QRect(283, row1, 18, 18), Icon::kPause, "Pause"},
      {"ID_PLAYBACK_STOP", QRect(302, row1, 18, 18), Icon::kStop, "Stop"},
      {"ID_JUMP_FORWARD", QRect(321, row1, 18, 18), Icon::kJumpForward, "Skip forward"},
      {"ID_PLAYBACK_NEXTCHAPTER", QRect(340, row1, 18, 18), Icon::kNext, "Next"},
      {"ID_BUTTON_MINIMIZE", QRect(374, row1, 16, 13), Icon::kMinimize, "Minimize"},
      {"ID_FILE_EXIT", QRect(392, row1, 16, 13), Icon::kExit, "Exit"},
      {"ID_FILE_EJECT", QRect(226, row2, 16, 16), Icon::kEject, "Eject"},
      {"ID_FILE_SELECTDISC", QRect(244, row2, 16, 16), Icon::kOpen, "Open media files"},
      {"ID_PLAY_DISK", QRect(262, row2, 16, 16), Icon::kDisc, "Play disc"},
      {"ID_OPEN_PLAYLIST", QRect(280, row2, 16, 16), Icon::kPlaylist, "Playlist"},
      {"IDC_BUTTON1_FILELIST_LOOP", QRect(298, row2, 16, 16), Icon::kLoop, "Loop playlist"},
      {"IDC_BUTTON_CLOSE_PLAYLIST", QRect(316, row2, 16, 16), Icon::kClearList, "Close and clear playlist"},
      {"ID_SETUP", QRect(334, row2, 16, 16), Icon::kSetup, "Settings"},
      {"ID_CHANGE_SKIN", QRect(352, row2, 16, 16), Icon::kSkin, "Full skin (k)"},
      {"ID_WEBSITE", QRect(370, row2, 16, 16), Icon::kWebsite, "Homepage"},
      {"ID_POPUP_HELP", QRect(388, row2, 16, 16), Icon::kHelp, "Help"},
  };
  s.texts = {
      {"ID_SONG_NAME", kFace, true, 11, kReadout, QRect(18, 8, 140, 14), "Solvanta"},
      {"ID_PLAYBACK_STATUS", kFace, false, 9, kReadoutDim, QRect(162, 9, 52, 12), ""},
      {"ID_PLAYBACK_TIME", kMono, true, 9, kReadout, QRect(18, 22, 150, 12), ""},
      {"ID_LOOP_STATUS", kFace, true, 9, kAmber, QRect(176, 22, 36, 12), ""},
      {"TEXT_HINT", kFace, false, 9, kReadoutDim, QRect(18, 33, 100, 11), ""},
      {"TEXT_POS", kFace, false, 9, kReadoutDim, QRect(120, 33, 94, 11), ""},
  };
  s.sliders = {
      {"IDC_SLIDER1_PLAYBACK_POSITION", QRect(12, 49, 206, 12), true, 0, false},
      {"IDC_SLIDER1_VOLUME", QRect(250, 49, 110, 12), true, 100, true},
  };
  // The point is a baseline, so 58 puts the letters beside the volume slider, which runs from 49
  // to 61.
  s.labels = {
      {"VOL", QPoint(227, 58), 8, true, kLabel, 1.0},
  };
  // Both sliders are 12 high here, hence the same height for both thumbs.
  s.positionThumb = QSize(12, 12);
  s.volumeThumb = QSize(8, 12);
  return s;
}

}  // namespace skingen
