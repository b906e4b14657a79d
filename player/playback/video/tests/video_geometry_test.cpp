#include <gtest/gtest.h>

#include "player/playback/video/video_geometry.h"

namespace solvanta {
namespace {

struct PlacementCase {
  QSize screen;
  QSize picture;
  int maxScale;
  QRect expected;
};

TEST(FullScreenPlacement, CentresAndFitsKeepingTheAspectRatio) {
  const PlacementCase cases[] = {
      // 320 x 240 magnified: both axes too large, the same ratio: fills the screen.
      {{1024, 768}, {320, 240}, 10, {0, 0, 1024, 768}},
      // 80 x 60 fits ten times over: 800 x 600 in the middle.
      {{1024, 768}, {80, 60}, 10, {112, 84, 800, 600}},
      // Wide picture: the width limits, bars above and below.
      {{1024, 768}, {720, 400}, 10, {0, 100, 1024, 568}},
      // Tall picture: the height limits, bars left and right.
      {{1024, 768}, {300, 400}, 10, {224, 0, 576, 768}},
      // Only the width is too large at ten times.
      {{1280, 1024}, {200, 50}, 10, {0, 352, 1280, 320}},
      // Only the height is too large at ten times.
      {{1280, 1024}, {50, 200}, 10, {512, 0, 256, 1024}},
      // Still image that fits: its own size, centred, never enlarged.
      {{1024, 768}, {640, 480}, 1, {192, 144, 640, 480}},
      // Still image larger than the screen: fitted.
      {{1024, 768}, {2000, 1500}, 1, {0, 0, 1024, 768}},
      {{1024, 768}, {4000, 1000}, 1, {0, 256, 1024, 256}},
      // 720 x 576 shown 768 x 576 (4:3) on a 16:9 screen.
      {{1920, 1080}, {768, 576}, 10, {240, 0, 1440, 1080}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " on "
                                    << c.screen.width() << "x" << c.screen.height());
    const auto placement = FullScreenPlacement(c.screen, c.picture, c.maxScale);
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(*placement, c.expected);
  }
}

TEST(FullScreenPlacement, RefusesEmptySizesInsteadOfDividingByZero) {
  EXPECT_FALSE(FullScreenPlacement({1024, 768}, {0, 0}, 10));
  EXPECT_FALSE(FullScreenPlacement({1024, 768}, {320, 0}, 10));
  EXPECT_FALSE(FullScreenPlacement({1024, 768}, {0, 240}, 1));
  EXPECT_FALSE(FullScreenPlacement({0, 0}, {320, 240}, 10));
}

TEST(InitialWindowRect, SitsAboveTheMainWindowAndIsNeverEmpty) {
  const QRect work(0, 0, 1280, 994);
  // Main window top at 700: right = 4 * (700 - 5) / 3 = 926, bottom 700.
  EXPECT_EQ(InitialWindowRect(work, QRect(300, 700, 400, 200)), QRect(QPoint(100, 5), QPoint(925, 699)));
  // The work area's origin counts (a panel on the left and at the top).
  EXPECT_EQ(InitialWindowRect(QRect(64, 30, 1216, 964), QRect(300, 730, 400, 200)),
            QRect(QPoint(164, 35), QPoint(64 + 926 - 1, 729)));
  // A main window at the top of the screen would give an empty (even
  // inverted) rectangle: a 320 x 240 window at the same corner instead.
  for (const int mainTop : {0, 5, 40, 150}) {
    SCOPED_TRACE(mainTop);
    const QRect rect = InitialWindowRect(work, QRect(300, mainTop, 400, 200));
    EXPECT_EQ(rect, QRect(100, 5, 320, 240));
  }
  // The fallback stays on a small work area.
  const QRect tiny = InitialWindowRect(QRect(0, 0, 360, 260), QRect(0, 0, 360, 100));
  EXPECT_TRUE(QRect(0, 0, 360, 260).contains(tiny));
  EXPECT_EQ(tiny.size(), QSize(320, 240));
}

TEST(ScaledSize, HalfOriginalDoubleAndRefusals) {
  EXPECT_EQ(ScaledSize({720, 576}, 1, 2), QSize(360, 288));
  EXPECT_EQ(ScaledSize({721, 577}, 1, 2), QSize(360, 288));  // integer division
  EXPECT_EQ(ScaledSize({720, 576}, 1, 1), QSize(720, 576));
  EXPECT_EQ(ScaledSize({720, 576}, 2, 1), QSize(1440, 1152));
  EXPECT_FALSE(ScaledSize({720, 576}, 1, 0));
  EXPECT_FALSE(ScaledSize({0, 576}, 1, 1));
  EXPECT_FALSE(ScaledSize({1, 1}, 1, 2));  // nothing left
  EXPECT_FALSE(ScaledSize({0x7fffffff, 2}, 2, 1));
}

TEST(DisplaySize, AppliesThePixelAspectRatioToTheWidth) {
  EXPECT_EQ(DisplaySize({720, 576}, 16, 15), QSize(768, 576));   // 4:3 PAL
  EXPECT_EQ(DisplaySize({720, 576}, 64, 45), QSize(1024, 576));  // 16:9 PAL
  EXPECT_EQ(DisplaySize({720, 480}, 8, 9), QSize(640, 480));     // 4:3 NTSC
  EXPECT_EQ(DisplaySize({1920, 1080}, 1, 1), QSize(1920, 1080));
  EXPECT_EQ(DisplaySize({352, 288}, 0, 1), QSize(352, 288));  // unknown aspect
  EXPECT_EQ(DisplaySize({352, 288}, 1, 0), QSize(352, 288));
}

TEST(LayoutStillImage, ScrollBarsOnlyWhereThePictureIsLargerThanTheWorkArea) {
  const QSize work(1024, 738);
  const QSize noFrame(0, 0);
  const int bar = 16;

  // Fits: no bars, the window is the picture.
  StillLayout fits = LayoutStillImage({640, 480}, noFrame, work, bar);
  EXPECT_FALSE(fits.horizontalBar);
  EXPECT_FALSE(fits.verticalBar);
  EXPECT_EQ(fits.clientSize, QSize(640, 480));
  EXPECT_EQ(fits.pictureRect, QRect(0, 0, 640, 480));

  // 2000 x 1500: both bars, the window the size of the work area.
  StillLayout both = LayoutStillImage({2000, 1500}, noFrame, work, bar);
  EXPECT_TRUE(both.horizontalBar);
  EXPECT_TRUE(both.verticalBar);
  EXPECT_EQ(both.clientSize, work);
  EXPECT_EQ(both.viewport, QRect(0, 0, 1024 - bar, 738 - bar));
  EXPECT_EQ(both.horizontalMax, 2000 - (1024 - bar));
  EXPECT_EQ(both.verticalMax, 1500 - (738 - bar));
  EXPECT_EQ(both.pictureRect, QRect(0, 0, 2000, 1500));

  // Only too tall: the vertical bar alone; it never adds the horizontal one
  // even though it narrows the inside.
  StillLayout tall = LayoutStillImage({1000, 1500}, noFrame, work, bar);
  EXPECT_FALSE(tall.horizontalBar);
  EXPECT_TRUE(tall.verticalBar);
  EXPECT_EQ(tall.clientSize, QSize(1000, 738));
  EXPECT_EQ(tall.verticalMax, 1500 - 738);
  EXPECT_EQ(tall.pictureRect, QRect(0, 0, 1000 - bar, 1500));

  // Only too wide.
  StillLayout wide = LayoutStillImage({2000, 700}, noFrame, work, bar);
  EXPECT_TRUE(wide.horizontalBar);
  EXPECT_FALSE(wide.verticalBar);
  EXPECT_EQ(wide.clientSize, QSize(1024, 700));
  EXPECT_EQ(wide.horizontalMax, 2000 - 1024);
  EXPECT_EQ(wide.pictureRect, QRect(0, 0, 2000, 700 - bar));

  // The frame counts against the work area: 1020 wide fits bare, not framed.
  EXPECT_FALSE(LayoutStillImage({1020, 500}, noFrame, work, bar).horizontalBar);
  StillLayout framed = LayoutStillImage({1020, 500}, QSize(8, 30), work, bar);
  EXPECT_TRUE(framed.horizontalBar);
  EXPECT_EQ(framed.clientSize, QSize(1016, 500));
}

TEST(FitInside, CentresThePictureWithBars) {
  EXPECT_EQ(FitInside({800, 600}, {768, 576}), QRect(0, 0, 800, 600));
  EXPECT_EQ(FitInside({800, 600}, {1920, 1080}), QRect(0, 75, 800, 450));
  EXPECT_EQ(FitInside({800, 600}, {300, 600}), QRect(250, 0, 300, 600));
  EXPECT_TRUE(FitInside({800, 600}, {0, 0}).isEmpty());
  EXPECT_TRUE(FitInside({0, 600}, {4, 3}).isEmpty());
}

}  // namespace
}  // namespace solvanta
