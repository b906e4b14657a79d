#pragma once
// Rows of packed YUY2 (Y0 U Y1 V) turned into 32-bit RGB (QImage's
// Format_RGB32: 0xffRRGGBB words) in one pass, for pictures shown at their
// own size. Integer arithmetic with 6 fractional bits; the SSE2 routine and
// the portable one give the same bytes.
#include <cstdint>
#include <vector>

namespace solvanta {

// Coefficients times 64: R = Y' + rv V', G = Y' - gu U' - gv V', B = Y' + bu U'
// with Y' = y (Y - yOffset), U' = U - 128, V' = V - 128.
struct YuvRowCoefficients {
  std::int16_t y;
  std::int16_t yOffset;
  std::int16_t rv;
  std::int16_t gu;
  std::int16_t gv;
  std::int16_t bu;
};
YuvRowCoefficients YuvRowCoefficientsFor(bool bt709, bool limitedRange);

// `width` pixels from `yuy2` (2 bytes per pixel; an odd last pixel uses its
// pair's chroma) into `rgb32`, by the widest routine this processor runs.
void Yuy2RowToRgb32(const std::uint8_t* yuy2, std::uint32_t* rgb32, int width,
                    const YuvRowCoefficients& c);

// One row of I420 (a luma row and the chroma rows covering it) packed as a
// YUY2 row; an odd last pixel gets its luma again as its missing partner.
void I420RowToYuy2(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                   std::uint8_t* yuy2, int width);

using Yuy2RowRoutine = void (*)(const std::uint8_t* yuy2, std::uint32_t* rgb32, int width,
                                const YuvRowCoefficients& c);
struct NamedYuy2RowRoutine {
  const char* name;
  Yuy2RowRoutine routine;
};
// The vector routines this processor runs (SSE2, AVX2), for checking each
// against the portable one.
std::vector<NamedYuy2RowRoutine> Yuy2RowRoutines();
// The plain C++ form, used where SSE2 is missing and for the last pixels of
// a row.
void Yuy2RowToRgb32Portable(const std::uint8_t* yuy2, std::uint32_t* rgb32, int width,
                            const YuvRowCoefficients& c);

}  // namespace solvanta
