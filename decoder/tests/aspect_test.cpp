// Sample aspect ratios from aspect_ratio_information and the picture size.
#include <gtest/gtest.h>

#include "decoder/aspect.h"

namespace kovalmo {
namespace {

// Checks SampleAspectRatio on a table of codes for both standards. For MPEG-2, codes 2 to 4 give
// the shape of the whole picture, so the expected ratio is that shape times height over width:
// 16:9 at 720x576 is 16 * 576 / (9 * 720) = 64:45. For MPEG-1 the code gives the sample shape
// itself and the size plays no part. Inputs without a ratio must give 0:0.
TEST(SampleAspectTest, FollowsTheCodeTablesOfBothStandards) {
  struct Case {
    int code;
    bool mpeg1;
    int width;
    int height;
    SampleAspect expected;
  };
  const Case cases[] = {
      {1, false, 720, 576, {1, 1}},
      {2, false, 720, 576, {16, 15}},
      {3, false, 720, 576, {64, 45}},
      {2, false, 720, 480, {8, 9}},
      {3, false, 1920, 1080, {1, 1}},
      {4, false, 1920, 1080, {1989, 1600}},
      {0, false, 720, 576, {0, 0}},   // forbidden
      {5, false, 720, 576, {0, 0}},   // reserved
      {2, false, 0, 576, {0, 0}},     // no picture to take the shape of
      {1, true, 352, 288, {1, 1}},
      {8, true, 352, 288, {10000, 9157}},  // 625 lines, 4:3
      {12, true, 352, 240, {200, 219}},    // 525 lines, 4:3
      {15, true, 352, 288, {0, 0}},
  };
  for (const Case& c : cases) {
    const SampleAspect got = SampleAspectRatio(c.code, c.mpeg1, c.width, c.height);
    EXPECT_EQ(got, c.expected) << "code " << c.code << (c.mpeg1 ? " MPEG-1 " : " MPEG-2 ") << c.width << "x"
                               << c.height << ": " << got.num << ":" << got.den;
  }
}

}  // namespace
}  // namespace kovalmo
