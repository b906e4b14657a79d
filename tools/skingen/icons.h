#pragma once
// Button symbols, drawn as vector shapes into a square.
#include <QColor>
#include <QRectF>

class QPainter;

namespace skingen {

enum class Icon {
  kPlay, kPause, kStop, kNext, kPrevious, kJumpForward, kJumpBackward, kEject, kOpen, kDisc,
  kPlaylist, kLoop, kClearList, kSetup, kSkin, kMinimize, kExit, kWebsite, kHelp
};

void DrawIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& colour);

}  // namespace skingen
