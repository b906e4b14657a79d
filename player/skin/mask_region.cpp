/*
 * Builds a window shape in two steps: every mask row is scanned into opaque runs, and those runs
 * are then merged into one QRegion. A pixel counts as transparent only when all three channels
 * fall inside their ranges. Scanning row by row yields the runs already in the order QRegion
 * needs, so nothing is sorted later.
 */
#include "player/skin/mask_region.h"

#include <algorithm>

namespace solvanta {
namespace {

struct ChannelRange {
  int low;
  int high;
  bool Contains(int v) const { return v >= low && v <= high; }
};

// The upper end is capped at the largest channel value: colour 250 with tolerance 16 gives
// 250..255, colour 100 gives 100..116.
ChannelRange RangeOf(int colour, int tolerance) {
  return ChannelRange{colour, std::min(colour + tolerance, 255)};
}

// setRects needs rectangles sorted by row and then by x, neither overlapping nor touching
// sideways. MaskRuns guarantees this, since at least one transparent pixel separates two runs of a
// row.
QRegion RegionOf(const std::vector<QRect>& rects, size_t begin, size_t end) {
  QRegion region;
  region.setRects(rects.data() + begin, static_cast<int>(end - begin));
  return region;
}

}  // namespace

std::vector<QRect> MaskRuns(const QImage& mask, QColor colour, QColor tolerance) {
  std::vector<QRect> runs;
  if (mask.isNull()) return runs;
  // One 32-bit QRgb per pixel is what the row cast below relies on.
  const QImage pixels = mask.convertToFormat(QImage::Format_RGB32);
  const ChannelRange red = RangeOf(colour.red(), tolerance.red());
  const ChannelRange green = RangeOf(colour.green(), tolerance.green());
  const ChannelRange blue = RangeOf(colour.blue(), tolerance.blue());
  const int width = pixels.width();
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    auto transparent = [&](int x) {
      const QRgb p = row[x];
      return red.Contains(qRed(p)) && green.Contains(qGreen(p)) && blue.Contains(qBlue(p));
    };
    int x = 0;
    while (x < width) {
      while (x < width && transparent(x)) ++x;
      if (x == width) break;
      const int x0 = x;
      while (x < width && !transparent(x)) ++x;
      // A row of two opaque, one transparent and one opaque pixel gives x 0 width 2, then x 3
      // width 1.
      runs.emplace_back(x0, y, x - x0, 1);
    }
  }
  return runs;
}

std::optional<QRegion> MaskToRegion(const QImage& mask, QColor colour, QColor tolerance) {
  if (mask.isNull()) return std::nullopt;
  const std::vector<QRect> runs = MaskRuns(mask, colour, tolerance);
  QRegion region;
  for (size_t begin = 0; begin < runs.size(); begin += kMaskRegionBatch) {
    const size_t end = std::min(runs.size(), begin + kMaskRegionBatch);
    region = region.united(RegionOf(runs, begin, end));
  }
  return region;
}

}  // namespace solvanta
