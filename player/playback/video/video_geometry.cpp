/*
 * Works out sizes and rectangles from plain numbers; nothing is kept between calls. Scaling and
 * fitting multiply in 64 bits before they divide, so large sizes do not overflow int. Unusable
 * input gives back the unchanged size, no value or an empty rectangle, depending on the function,
 * so callers have to check for these. LayoutStillImage chooses bars and client size and leaves the
 * rest to ArrangeStillImage, which also serves alone when both are already known.
 */
#include "player/playback/video/video_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace solvanta {

QRect InitialWindowRect(const QRect& workArea, const QRect& mainWindow) {
  const int left = workArea.left() + 100;
  const int top = workArea.top() + 5;
  // Measured from the work area's left edge, not from `left`: with the work area at (0, 0) and the
  // main window's top at 605 this is 4 * 600 / 3 = 800, a rectangle 700 wide and 600 high.
  const int right = workArea.left() + 4 * (mainWindow.top() - workArea.top() - 5) / 3;
  const int bottom = mainWindow.top();
  QRect rect(left, top, right - left, bottom - top);
  // Also catches the negative sizes that arise when the main window lies above `top`.
  if (rect.width() >= kMinInitialSize.width() && rect.height() >= kMinInitialSize.height())
    return rect;
  rect = QRect(left, top, 320, 240);
  // Keep the fallback on the work area when that is big enough to hold it.
  if (rect.right() > workArea.right()) rect.moveRight(workArea.right());
  if (rect.bottom() > workArea.bottom()) rect.moveBottom(workArea.bottom());
  // Left and top come last, so on a work area smaller than the fallback the top-left corner stays
  // visible.
  if (rect.left() < workArea.left()) rect.moveLeft(workArea.left());
  if (rect.top() < workArea.top()) rect.moveTop(workArea.top());
  return rect;
}

QSize DisplaySize(QSize decoded, int parN, int parD) {
  if (parN <= 0 || parD <= 0 || parN == parD || decoded.isEmpty()) return decoded;
  // Adding parD / 2 rounds to nearest: 720 at 16/15 gives (11520 + 7) / 15 = 768.
  const std::int64_t width = (std::int64_t{decoded.width()} * parN + parD / 2) / parD;
  return {static_cast<int>(std::clamp<std::int64_t>(width, 1, 1 << 20)), decoded.height()};
}

std::optional<QSize> ScaledSize(QSize size, int multiplier, int divider) {
  if (divider <= 0 || multiplier <= 0 || size.isEmpty()) return std::nullopt;
  const std::int64_t w = std::int64_t{size.width()} * multiplier / divider;
  const std::int64_t h = std::int64_t{size.height()} * multiplier / divider;
  constexpr std::int64_t kLimit = 1 << 16;  // far beyond any screen
  // Division truncates, so one pixel halved becomes 0 and is refused here.
  if (w <= 0 || h <= 0 || w > kLimit || h > kLimit) return std::nullopt;
  return QSize(static_cast<int>(w), static_cast<int>(h));
}

std::optional<QRect> FullScreenPlacement(QSize screen, QSize picture, int maxScale) {
  if (screen.isEmpty() || picture.isEmpty() || maxScale <= 0) return std::nullopt;
  const std::int64_t sx = screen.width();
  const std::int64_t sy = screen.height();
  const std::int64_t w = std::int64_t{picture.width()} * maxScale;
  const std::int64_t h = std::int64_t{picture.height()} * maxScale;
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  auto widthLimited = [&] {
    const auto fitted = static_cast<std::int64_t>(std::trunc(static_cast<float>(sx) / aspect));
    // Both margins are equal and an odd leftover pixel goes to the picture: a screen of 1000 x 501
    // with aspect 2 has fitted 500, t 0 and height 501.
    const std::int64_t t = (sy - fitted) / 2;
    return QRect(0, static_cast<int>(t), static_cast<int>(sx), static_cast<int>(sy - 2 * t));
  };
  auto heightLimited = [&] {
    const auto fitted = static_cast<std::int64_t>(std::trunc(static_cast<float>(sy) * aspect));
    const std::int64_t l = (sx - fitted) / 2;
    return QRect(static_cast<int>(l), 0, static_cast<int>(sx - 2 * l), static_cast<int>(sy));
  };
  if (w <= sx && h <= sy)
    return QRect(static_cast<int>((sx - w) / 2), static_cast<int>((sy - h) / 2),
                 static_cast<int>(w), static_cast<int>(h));
  if (w > sx && h <= sy) return widthLimited();
  // Here the height must be too large, since the case where both fit has already returned.
  if (w <= sx) return heightLimited();
  // Both too large: the axis with the smaller ratio screen / picture limits
  // (compared exactly, without dividing).
  return sx * h < sy * w ? widthLimited() : heightLimited();
}

StillLayout LayoutStillImage(QSize picture, QSize frame, QSize workArea, int scrollBarExtent) {
  // Each axis is decided by itself; the room one bar takes does not bring up the other.
  const bool horizontal = picture.width() + frame.width() > workArea.width();
  const bool vertical = picture.height() + frame.height() > workArea.height();
  // A bar takes its room from the inside; the window is not enlarged for it.
  const QSize client(horizontal ? workArea.width() - frame.width() : picture.width(),
                     vertical ? workArea.height() - frame.height() : picture.height());
  return ArrangeStillImage(picture, client, horizontal, vertical, scrollBarExtent);
}

StillLayout ArrangeStillImage(QSize picture, QSize client, bool horizontalBar, bool verticalBar,
                              int scrollBarExtent) {
  StillLayout layout;
  layout.horizontalBar = horizontalBar;
  layout.verticalBar = verticalBar;
  layout.clientSize = QSize(std::max(client.width(), 1), std::max(client.height(), 1));
  // The vertical bar costs width and the horizontal one height. The floor of 1 keeps the viewport
  // from becoming empty in a tiny window.
  const int viewW = std::max(layout.clientSize.width() - (verticalBar ? scrollBarExtent : 0), 1);
  const int viewH = std::max(layout.clientSize.height() - (horizontalBar ? scrollBarExtent : 0), 1);
  layout.viewport = QRect(0, 0, viewW, viewH);
  // An axis without a bar takes the viewport's extent; one with a bar gets the picture's full
  // length below.
  layout.pictureRect = layout.viewport;
  if (horizontalBar) {
    // A 1500 wide picture in a 780 wide view scrolls 0..720; a view wider than the picture gives
    // 0.
    layout.horizontalMax = std::max(picture.width() - viewW, 0);
    layout.pictureRect.setWidth(picture.width());
  }
  if (verticalBar) {
    layout.verticalMax = std::max(picture.height() - viewH, 0);
    layout.pictureRect.setHeight(picture.height());
  }
  return layout;
}

QRect FitInside(QSize area, QSize picture) {
  if (area.isEmpty() || picture.isEmpty()) return {};
  const std::int64_t aw = area.width();
  const std::int64_t ah = area.height();
  const std::int64_t pw = picture.width();
  const std::int64_t ph = picture.height();
  std::int64_t w = aw;
  std::int64_t h = ah;
  // Compares the aspect ratios without dividing. An area of 800 x 600 and a 1920 x 1080 picture
  // keep the full width, get height 450 and start at y = 75.
  if (aw * ph > ah * pw)
    w = std::max<std::int64_t>((ah * pw + ph / 2) / ph, 1);
  else
    h = std::max<std::int64_t>((aw * ph + pw / 2) / pw, 1);
  return QRect(static_cast<int>((aw - w) / 2), static_cast<int>((ah - h) / 2), static_cast<int>(w),
               static_cast<int>(h));
}

}  // namespace solvanta
