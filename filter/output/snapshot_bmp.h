// Writes a converted YUY2 picture as a 24-bit bottom-up BMP file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "filter/output/convert.h"

namespace kovalmo {

// B, G, R of one YUY2 pixel, from the integer conversion the snapshot uses.
struct BgrPixel {
  uint8_t b, g, r;
};
BgrPixel SnapshotPixel(int y, int cb, int cr);

// Writes the width x height picture held in `outputBuffer` (rows at the
// geometry's stride) to `file`, creating or truncating it. Returns false, and
// writes nothing, when the file cannot be opened or the buffer does not hold
// the picture; returns false too when writing fails part way.
bool WriteSnapshotBmp(const std::filesystem::path& file, std::span<const uint8_t> outputBuffer,
                      const OutputGeometry& geometry, int width, int height);

}  // namespace kovalmo
