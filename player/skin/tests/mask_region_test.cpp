/*
 * Checks how a mask image becomes horizontal runs and then a window region, on small images built
 * in memory. Where the whole shape matters, the region is compared with the mask pixel by pixel;
 * elsewhere run rectangles or single points are checked. White is the transparent colour in all
 * cases but the tolerance one.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "player/skin/mask_region.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kTolerance(16, 16, 16);

QImage WhiteImage(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The region must hold exactly the pixels that are not pure white.
void ExpectRegionMatchesPixels(const QRegion& region, const QImage& mask) {
  // ASSERT_EQ leaves this helper at the first wrong pixel, so a bad region gives one message
  // instead of thousands; the calling test goes on.
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) {
      const bool opaque = mask.pixel(x, y) != qRgb(255, 255, 255);
      ASSERT_EQ(region.contains(QPoint(x, y)), opaque) << x << "," << y;
    }
  }
}

class MaskRegionTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureQtApp(); }
};

TEST_F(MaskRegionTest, FilledCircleGivesOneRunPerRow) {
  QImage mask = WhiteImage(64, 64);
  {
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPoint(32, 32), 20, 20);
  }
  const auto runs = MaskRuns(mask, kWhite, kTolerance);
  int rowsTouched = 0;
  for (int y = 0; y < 64; ++y) {
    bool any = false;
    for (int x = 0; x < 64; ++x) any = any || mask.pixel(x, y) != qRgb(255, 255, 255);
    rowsTouched += any ? 1 : 0;
  }
  // A circle of radius 20 covers about 40 rows; the bound catches a drawing that failed and would
  // let the later checks pass on nothing.
  EXPECT_GT(rowsTouched, 30);
  ASSERT_EQ(static_cast<int>(runs.size()), rowsTouched);
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i].top(), runs[i - 1].top() + 1);
  for (const QRect& run : runs) EXPECT_EQ(run.height(), 1);
  ExpectRegionMatchesPixels(*MaskToRegion(mask, kWhite, kTolerance), mask);
}

TEST_F(MaskRegionTest, RowWithTwoRunsGivesTwoRectangles) {
  QImage mask = WhiteImage(10, 1);
  for (int x : {1, 2, 3, 6, 9}) mask.setPixel(x, 0, qRgb(0, 0, 0));
  const auto runs = MaskRuns(mask, kWhite, kTolerance);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], QRect(1, 0, 3, 1));
  EXPECT_EQ(runs[1], QRect(6, 0, 1, 1));
  EXPECT_EQ(runs[2], QRect(9, 0, 1, 1));  // a run that reaches the row end
}

TEST_F(MaskRegionTest, MoreRunsThanOneBatchStillGiveTheFullUnion) {
  QImage mask = WhiteImage(120, 90);
  for (int y = 0; y < mask.height(); ++y) {
    // Every second pixel, shifted by one on odd rows, so no run is longer than one pixel: 60 per
    // row, 5400 in 90 rows.
    for (int x = (y % 2); x < mask.width(); x += 2) mask.setPixel(x, y, qRgb(10, 20, 30));
  }
  const auto runs = MaskRuns(mask, kWhite, kTolerance);
  EXPECT_EQ(runs.size(), 60u * 90u);
  ASSERT_GT(runs.size(), static_cast<size_t>(2 * kMaskRegionBatch));
  ExpectRegionMatchesPixels(*MaskToRegion(mask, kWhite, kTolerance), mask);
}

TEST_F(MaskRegionTest, OnlyPureWhiteIsTransparent) {
  QImage mask = WhiteImage(3, 1);
  // A difference of 1 in one channel is enough to be opaque although the tolerance is 16: it does
  // not reach below the key colour.
  mask.setPixel(0, 0, qRgb(254, 255, 255));
  mask.setPixel(2, 0, qRgb(255, 255, 254));
  const auto region = MaskToRegion(mask, kWhite, kTolerance);
  ASSERT_TRUE(region.has_value());
  EXPECT_TRUE(region->contains(QPoint(0, 0)));
  EXPECT_FALSE(region->contains(QPoint(1, 0)));
  EXPECT_TRUE(region->contains(QPoint(2, 0)));
}

TEST_F(MaskRegionTest, ToleranceWidensTheTransparentRangeUpwards) {
  QImage mask(2, 1, QImage::Format_RGB32);
  mask.setPixel(0, 0, qRgb(100, 100, 100));
  mask.setPixel(1, 0, qRgb(99, 100, 100));
  // A tolerance working both ways would accept 95 to 105 and lose the second pixel, whose red is
  // 99.
  const auto runs = MaskRuns(mask, QColor(100, 100, 100), QColor(5, 5, 5));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], QRect(1, 0, 1, 1));
}

TEST_F(MaskRegionTest, AllWhiteGivesAnEmptyRegionAndNoImageGivesNone) {
  const auto empty = MaskToRegion(WhiteImage(40, 30), kWhite, kTolerance);
  // A mask with nothing opaque is a valid, empty result, while a null image yields no value at
  // all; callers can tell the two apart.
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());
  EXPECT_FALSE(MaskToRegion(QImage(), kWhite, kTolerance).has_value());
}

}  // namespace
}  // namespace solvanta
