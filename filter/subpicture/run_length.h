// The 2-bit run-length coding of DVD subpicture pixel data.
#pragma once

#include <cstdint>
#include <span>

#include "filter/subpicture/subpicture_unit.h"

namespace kovalmo {

struct PixelDataLayout {
  uint32_t topOffset = 0;     // first byte of the top field's lines
  uint32_t bottomOffset = 0;  // first byte of the bottom field's lines
  uint32_t end = 0;           // the control sequence table: pixel data ends here
  int32_t width = 0;          // display area
  int32_t height = 0;
};

// Decodes the lines of both fields, interleaved in display order, into
// `runs`; returns the number stored. Every run stays inside its line (a
// run longer than the rest of the line is cut there). Decoding stops when
// the area is full, a bottom-field line would start or read at `layout.end`, a code would read
// past `unit`, or `runs` is full.
uint32_t DecodeRuns(std::span<const uint8_t> unit, const PixelDataLayout& layout,
                    std::span<SubpictureRun> runs);

}  // namespace kovalmo
