/*
 * Turns an aspect code into a sample ratio: MPEG-1 codes look it up in a table, MPEG-2 codes
 * derive it from a display ratio and the picture size, and ratios are reduced to lowest terms.
 */
#include "decoder/aspect.h"

#include <cstdint>
#include <numeric>

namespace kovalmo {
namespace {

SampleAspect Reduced(int64_t num, int64_t den) {
  if (num <= 0 || den <= 0) return {};
  const int64_t g = std::gcd(num, den);
  return {static_cast<int>(num / g), static_cast<int>(den / g)};
}

}  // namespace

SampleAspect SampleAspectRatio(int aspectRatioCode, bool mpeg1, int width, int height) {
  if (mpeg1) {
    // Sample height / width by code 1..14, in ten-thousandths.
    static constexpr int kPelAspect[15] = {0,    10000, 6735,  7031,  7615,  8055,  8437, 8935,
                                           9157, 9815,  10255, 10695, 10950, 11575, 12015};
    if (aspectRatioCode < 1 || aspectRatioCode > 14) return {};
    return Reduced(10000, kPelAspect[aspectRatioCode]);
  }
  // Display aspect by code 2..4.
  static constexpr int kDisplay[5][2] = {{0, 0}, {1, 1}, {4, 3}, {16, 9}, {221, 100}};
  if (aspectRatioCode < 1 || aspectRatioCode > 4) return {};
  if (aspectRatioCode == 1) return {1, 1};
  const auto [x, y] = kDisplay[aspectRatioCode];
  // Sample aspect is display aspect times height over width: 4:3 at 720x576 gives 2304:2160, which
  // reduces to 16:15.
  return Reduced(int64_t{x} * height, int64_t{y} * width);
}

}  // namespace kovalmo
