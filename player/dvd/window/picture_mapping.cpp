/*
 * Turns a window point into a decoded pixel: the display size is fitted into the view, and the
 * offset in that fit is scaled to the decoded size.
 */
#include "player/dvd/window/picture_mapping.h"

#include <cstdint>

#include "player/playback/video/video_geometry.h"

namespace solvanta {

std::optional<QPoint> WindowToPicture(QPoint point, QRect view, QSize display, QSize decoded) {
  if (view.isEmpty() || display.isEmpty() || decoded.isEmpty()) return std::nullopt;
  const QRect drawn = FitInside(view.size(), display).translated(view.topLeft());
  // An empty fit stops here, since its sides are divisors below.
  if (drawn.isEmpty() || !drawn.contains(point)) return std::nullopt;
  // Rounded down, so every drawn pixel lands inside the picture.
  const std::int64_t x = std::int64_t{point.x() - drawn.left()} * decoded.width() / drawn.width();
  const std::int64_t y = std::int64_t{point.y() - drawn.top()} * decoded.height() / drawn.height();
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace solvanta
