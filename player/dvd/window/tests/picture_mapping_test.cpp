#include "player/dvd/window/picture_mapping.h"

#include <gtest/gtest.h>

namespace solvanta {
namespace {

struct MappingCase {
  const char* what;
  QRect view;
  QSize display;
  QSize decoded;
  QPoint point;
  std::optional<QPoint> expected;
};

// A 4:3 NTSC picture (720 x 480 shown 640 x 480) in windows of half, normal
// and double its size, which pillarbox it, and on a 1024 x 768 screen where
// the view is the fitted 1024 x 682 at y 43; a 16:9 PAL picture letterboxed.
TEST(WindowToPicture, MapsEveryWindowSizeToDecodedPixels) {
  const QSize ntsc(720, 480);
  const QSize ntsc43(640, 480);
  const MappingCase cases[] = {
      // Normal: drawn 640 x 480 at x 40.
      {"normal, top-left corner", {0, 0, 720, 480}, ntsc43, ntsc, {40, 0}, QPoint(0, 0)},
      {"normal, centre", {0, 0, 720, 480}, ntsc43, ntsc, {360, 240}, QPoint(360, 240)},
      {"normal, last pixel", {0, 0, 720, 480}, ntsc43, ntsc, {679, 479}, QPoint(718, 479)},
      {"normal, left bar", {0, 0, 720, 480}, ntsc43, ntsc, {39, 240}, std::nullopt},
      {"normal, right bar", {0, 0, 720, 480}, ntsc43, ntsc, {680, 240}, std::nullopt},
      // Half: drawn 320 x 240 at x 20; every window pixel is two picture pixels.
      {"half, centre", {0, 0, 360, 240}, ntsc43, ntsc, {180, 120}, QPoint(360, 240)},
      {"half, button at 100,50", {0, 0, 360, 240}, ntsc43, ntsc, {20 + 45, 25}, QPoint(101, 50)},
      // Double: drawn 1280 x 960 at x 80.
      {"double, centre", {0, 0, 1440, 960}, ntsc43, ntsc, {720, 480}, QPoint(360, 240)},
      {"double, last pixel", {0, 0, 1440, 960}, ntsc43, ntsc, {1359, 959}, QPoint(719, 479)},
      // Full screen: the view at (0, 43) 1024 x 682 draws 909 x 682 at x 57.
      {"full screen, origin", {0, 43, 1024, 682}, ntsc43, ntsc, {57, 43}, QPoint(0, 0)},
      {"full screen, centre", {0, 43, 1024, 682}, ntsc43, ntsc, {57 + 454, 43 + 341}, QPoint(359, 240)},
      {"full screen, top bar", {0, 43, 1024, 682}, ntsc43, ntsc, {500, 42}, std::nullopt},
      {"full screen, bottom bar", {0, 43, 1024, 682}, ntsc43, ntsc, {500, 725}, std::nullopt},
      {"full screen, side bar", {0, 43, 1024, 682}, ntsc43, ntsc, {56, 300}, std::nullopt},
      // 16:9 PAL in a 720 x 576 window: drawn 720 x 405 at y 85.
      {"wide PAL, origin", {0, 0, 720, 576}, {1024, 576}, {720, 576}, {0, 85}, QPoint(0, 0)},
      {"wide PAL, above", {0, 0, 720, 576}, {1024, 576}, {720, 576}, {0, 84}, std::nullopt},
      {"wide PAL, last row", {0, 0, 720, 576}, {1024, 576}, {720, 576}, {719, 489}, QPoint(719, 574)},
  };
  for (const MappingCase& c : cases) {
    EXPECT_EQ(WindowToPicture(c.point, c.view, c.display, c.decoded), c.expected) << c.what;
  }
}

TEST(WindowToPicture, EmptySizesMapNothingInsteadOfDividingByZero) {
  EXPECT_FALSE(WindowToPicture({5, 5}, {0, 0, 0, 0}, {640, 480}, {720, 480}));
  EXPECT_FALSE(WindowToPicture({5, 5}, {0, 0, 720, 480}, {0, 0}, {720, 480}));
  EXPECT_FALSE(WindowToPicture({5, 5}, {0, 0, 720, 480}, {640, 480}, {0, 480}));
}

}  // namespace
}  // namespace solvanta
