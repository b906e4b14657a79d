/*
 * Checks how four colour controls, in the order brightness, contrast, Cb, Cr, become the byte
 * vectors used for adjustment, and how ColourSettings stores them. A control of 128 is neutral,
 * and its distance from 128 is the amount applied.
 */
#include "filter/output/colour_adjust.h"

#include <gtest/gtest.h>

#include <array>

namespace kovalmo {
namespace {

using Bytes = std::array<uint8_t, 8>;

TEST(OutputColourAdjust, NeutralControlsDisableAdjustment) {
  const ColourAdjust a = MakeColourAdjust({128, 128, 128, 128});
  EXPECT_FALSE(a.AdjustEnabled);
  EXPECT_EQ(a.AddVector, Bytes{});
  EXPECT_EQ(a.SubVector, Bytes{});
  EXPECT_EQ(a.ContrastDelta, Bytes{});
  EXPECT_EQ(a.ContrastInvert, Bytes{});
  EXPECT_EQ(a.MidGrey, Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}));
}

// Positive distances go to AddVector and negative ones, as magnitudes, to SubVector. Bytes repeat
// as Y, Cb, Y, Cr.
TEST(OutputColourAdjust, VectorsFollowTheYuy2ByteOrder) {
  // Brightness up 20, Cb down 8, Cr up 3.
  const ColourAdjust a = MakeColourAdjust({148, 128, 120, 131});
  EXPECT_TRUE(a.AdjustEnabled);
  EXPECT_EQ(a.AddVector, Bytes({20, 0, 20, 3, 20, 0, 20, 3}));
  EXPECT_EQ(a.SubVector, Bytes({0, 8, 0, 0, 0, 8, 0, 0}));
  EXPECT_EQ(a.ContrastDelta, Bytes{});
}

// The delta is the distance from 128 without its sign: 200 gives 72 and 100 gives 28. Below 128
// the invert bytes are 0xFF.
TEST(OutputColourAdjust, ContrastSetsDeltaAndDirection) {
  struct Case {
    int32_t contrast;
    uint8_t delta;
    uint8_t invert;
  };
  for (const Case c :
       {Case{200, 72, 0x00}, Case{100, 28, 0xFF}, Case{0, 128, 0xFF}, Case{255, 127, 0x00}}) {
    const ColourAdjust a = MakeColourAdjust({128, c.contrast, 128, 128});
    EXPECT_TRUE(a.AdjustEnabled) << c.contrast;
    EXPECT_EQ(a.ContrastDelta,
              Bytes({c.delta, c.delta, c.delta, c.delta, c.delta, c.delta, c.delta, c.delta}))
        << c.contrast;
    EXPECT_EQ(a.ContrastInvert[0], c.invert) << c.contrast;
    EXPECT_EQ(a.ContrastInvert[7], c.invert) << c.contrast;
    EXPECT_EQ(a.AddVector, Bytes{});
  }
}

// 1000 and 256 clamp to 255, hence 127; -5 and -1 clamp to 0, hence 128.
TEST(OutputColourAdjust, ControlsOutsideTheByteRangeAreClamped) {
  const ColourAdjust a = MakeColourAdjust({1000, -5, 256, -1});
  EXPECT_EQ(a.AddVector, Bytes({127, 127, 127, 0, 127, 127, 127, 0}));
  EXPECT_EQ(a.SubVector, Bytes({0, 0, 0, 128, 0, 0, 0, 128}));
  EXPECT_EQ(a.ContrastDelta[0], 128);
  EXPECT_EQ(a.ContrastInvert[0], 0xFF);
}

TEST(OutputColourSettings, StartsNeutralAndReturnsTheValuesAsSet) {
  ColourSettings settings;
  EXPECT_FALSE(settings.Adjust().AdjustEnabled);
  const ColourControls neutral = settings.Controls();
  EXPECT_EQ(neutral.Brightness, 128);
  EXPECT_EQ(neutral.CrShift, 128);

  settings.SetColourControls({300, 90, 138, 128});
  const ColourControls set = settings.Controls();
  // The setting is returned unclamped, although the derived vectors are limited.
  EXPECT_EQ(set.Brightness, 300);
  EXPECT_EQ(set.Contrast, 90);
  EXPECT_EQ(set.CbShift, 138);
  EXPECT_EQ(set.CrShift, 128);
  EXPECT_TRUE(settings.Adjust().AdjustEnabled);
  // Byte 1 is the first Cb: 138 - 128 = 10.
  EXPECT_EQ(settings.Adjust().AddVector[1], 10);

  settings.SetColourControls({128, 128, 128, 128});
  EXPECT_FALSE(settings.Adjust().AdjustEnabled);
}

}  // namespace
}  // namespace kovalmo
