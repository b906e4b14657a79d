#pragma once
// A window shape from a mask image: every pixel whose colour lies within
// colour..colour+tolerance in red, green and blue is outside the window.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <optional>
#include <vector>

namespace solvanta {

constexpr int kMaskRegionBatch = 2000;

// The opaque runs of every row, top row first and left to right within a
// row, each a one-pixel-high rectangle; runs are not merged across rows.
std::vector<QRect> MaskRuns(const QImage& mask, QColor colour, QColor tolerance);

// The union of MaskRuns, built in batches of kMaskRegionBatch rectangles.
// No region without a mask image; an empty region when every pixel is
// transparent.
std::optional<QRegion> MaskToRegion(const QImage& mask, QColor colour, QColor tolerance);

}  // namespace solvanta
