// The portable inverse transform meets the accuracy limits of IEEE 1180-1990;
// every transform maps an all-zero block to zeros. The figures of all
// transforms are printed by bench/idct_accuracy.
#include "ieee1180.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kovalmo::ieee1180 {
namespace {

TEST(IdctAccuracy, PortableMeetsIeee1180) {
  for (const Range& range : kRanges) {
    SCOPED_TRACE(Label(range));
    const Figures f = Measure(Portable, range.low, range.high, range.sign);
    EXPECT_LE(f.peak, 1);
    EXPECT_LE(f.worstPixelMse, 0.06);
    EXPECT_LE(f.overallMse, 0.02);
    EXPECT_LE(f.worstPixelMean, 0.015);
    EXPECT_LE(std::abs(f.overallMean), 0.0015);
  }
}

TEST(IdctAccuracy, ZeroBlockGivesZeros) {
  for (const NamedTransform& t : kTransforms) {
    const Result zero = t.transform({});
    EXPECT_TRUE(std::all_of(zero.begin(), zero.end(), [](int v) { return v == 0; })) << t.name;
  }
}

}  // namespace
}  // namespace kovalmo::ieee1180
