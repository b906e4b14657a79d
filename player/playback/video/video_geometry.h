#pragma once
// The video window's placement arithmetic, free of any window: the initial
// rectangle, picture sizes with multiplier and pixel aspect, the centring of
// a picture on a full screen, and the layout of a still image with scroll
// bars. Rectangles are QRects (left, top, width, height).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace solvanta {

// Above the main window M inside the work area W: left W.left + 100, top
// W.top + 5, right W.left + 4 * (M.top - W.top - 5) / 3, bottom M.top. When
// that leaves less than kMinInitialSize (a main window near the top of the
// screen), a 320 x 240 rectangle at the same top-left corner, kept inside W.
QRect InitialWindowRect(const QRect& workArea, const QRect& mainWindow);
inline constexpr QSize kMinInitialSize{160, 120};

// Picture size shown on screen for a decoded size and pixel aspect ratio
// (par_n / par_d): the height is kept and the width stretched, rounded. A
// zero or negative aspect counts as square pixels.
QSize DisplaySize(QSize decoded, int parN, int parD);

// size x multiplier / divider with integer division; nothing for a zero
// divider, a non-positive multiplier or an empty result.
std::optional<QSize> ScaledSize(QSize size, int multiplier, int divider);

// Where a picture of `picture` pixels goes on a screen of `screen` pixels
// when it may be magnified up to `maxScale` times (10 for moving pictures,
// 1 for still images): centred at maxScale times its size when that fits,
// otherwise as large as fits with its aspect ratio, centred on the other
// axis. Nothing for an empty picture or screen.
std::optional<QRect> FullScreenPlacement(QSize screen, QSize picture, int maxScale);

// A still image of `picture` pixels (already multiplied by the size factor)
// in a window whose frame adds `frame` to the client size, on a work area of
// `workArea`, with scroll bars `scrollBarExtent` thick.
struct StillLayout {
  QSize clientSize;         // the window's inside, scroll bars included
  bool horizontalBar = false;
  bool verticalBar = false;
  QRect viewport;           // the inside less the scroll bars
  int horizontalMax = 0;    // scroll ranges 0..max
  int verticalMax = 0;
  QRect pictureRect;        // where the picture is drawn, before scrolling
};
StillLayout LayoutStillImage(QSize picture, QSize frame, QSize workArea, int scrollBarExtent);
// The same picture in a client area of a given size with the scroll bars
// already chosen (after the user resized the window): ranges and picture
// rectangle for scroll position 0.
StillLayout ArrangeStillImage(QSize picture, QSize client, bool horizontalBar, bool verticalBar,
                              int scrollBarExtent);

// The largest rectangle of the picture's aspect ratio inside `area`, centred.
// Empty for an empty picture or area.
QRect FitInside(QSize area, QSize picture);

}  // namespace solvanta
