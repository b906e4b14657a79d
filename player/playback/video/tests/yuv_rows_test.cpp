// YUY2 rows to 32-bit RGB: the SSE2 routine against the portable one, and
// both against the floating-point matrix the OpenGL view uses.
#include "player/playback/video/yuv_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "player/playback/video/picture_views.h"

namespace solvanta {
namespace {

struct Matrix {
  bool bt709;
  bool limitedRange;
};
constexpr Matrix kMatrices[] = {{false, true}, {true, true}, {false, false}, {true, false}};
// Around the eight-pixel steps, odd tails, and real row lengths.
constexpr int kWidths[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 720, 1921};
constexpr std::uint32_t kSentinel = 0x12345678u;

std::vector<std::uint8_t> RandomRow(int width, std::mt19937& random) {
  std::vector<std::uint8_t> row(static_cast<size_t>(2 * (width + 1)));
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : row) b = static_cast<std::uint8_t>(byte(random));
  return row;
}

// One more word than the row, to see that nothing is written past it.
std::vector<std::uint32_t> Convert(bool portable, const std::vector<std::uint8_t>& in, int width,
                                   const YuvRowCoefficients& c) {
  std::vector<std::uint32_t> out(static_cast<size_t>(width) + 1, kSentinel);
  (portable ? Yuy2RowToRgb32Portable : Yuy2RowToRgb32)(in.data(), out.data(), width, c);
  return out;
}

TEST(Yuy2Rows, FastAndPortableGiveTheSameBytesAndStopAtTheRowEnd) {
  std::mt19937 random(13);
  for (const Matrix& m : kMatrices) {
    const YuvRowCoefficients c = YuvRowCoefficientsFor(m.bt709, m.limitedRange);
    for (int width : kWidths) {
      for (int trial = 0; trial < 20; ++trial) {
        const auto in = RandomRow(width, random);
        const auto fast = Convert(false, in, width, c);
        const auto portable = Convert(true, in, width, c);
        ASSERT_EQ(fast, portable) << "width " << width << " bt709 " << m.bt709;
        ASSERT_EQ(fast.back(), kSentinel) << "width " << width;
      }
    }
  }
}

// Six fractional bits round the coefficients by up to 1/128: at most three
// levels off over the whole range.
TEST(Yuy2Rows, ColoursFollowTheMatrixWithinThreeLevels) {
  std::mt19937 random(7);
  for (const Matrix& m : kMatrices) {
    const YuvToRgb f = YuvToRgbCoefficients(m.bt709, m.limitedRange);
    const YuvRowCoefficients c = YuvRowCoefficientsFor(m.bt709, m.limitedRange);
    const int width = 33;
    for (int trial = 0; trial < 200; ++trial) {
      const auto in = RandomRow(width, random);
      const auto out = Convert(false, in, width, c);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* pair = &in[static_cast<size_t>(4 * (x / 2))];
        const float yuv[3] = {(in[static_cast<size_t>(2 * x)] / 255.0f) - f.offset[0],
                              pair[1] / 255.0f - f.offset[1], pair[3] / 255.0f - f.offset[2]};
        for (int channel = 0; channel < 3; ++channel) {
          const float value = f.matrix[static_cast<size_t>(3 * channel)] * yuv[0] +
                              f.matrix[static_cast<size_t>(3 * channel + 1)] * yuv[1] +
                              f.matrix[static_cast<size_t>(3 * channel + 2)] * yuv[2];
          const int expected = std::clamp(static_cast<int>(std::lround(value * 255.0f)), 0, 255);
          const int got = static_cast<int>((out[static_cast<size_t>(x)] >> (16 - 8 * channel)) & 0xff);
          ASSERT_NEAR(got, expected, 3) << "pixel " << x << " channel " << channel;
        }
        ASSERT_EQ(out[static_cast<size_t>(x)] >> 24, 0xffu);
      }
    }
  }
}

}  // namespace
}  // namespace solvanta
