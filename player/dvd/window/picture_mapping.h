#pragma once
// From a point in the video window to the decoded picture's own pixels,
// where DVD menu buttons are placed. The picture view draws the picture at
// its display aspect ratio, centred in the view's rectangle with black bars.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace solvanta {

// `view`: where the picture view sits in the window; `display`: the
// picture's display size (pixel aspect applied); `decoded`: its size in
// pixels. Nothing for a point on the black bars or for any empty size.
std::optional<QPoint> WindowToPicture(QPoint point, QRect view, QSize display, QSize decoded);

}  // namespace solvanta
