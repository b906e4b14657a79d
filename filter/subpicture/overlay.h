// Drawing the subpicture units over a YUY2 picture (Y0 Cb Y1 Cr per pixel
// pair): transparent, opaque and blended spans, the button highlight.
#pragma once

#include <cstdint>
#include <span>

#include "filter/subpicture/subpicture_double_buffer.h"

namespace kovalmo {

// The picture drawn into: `stride` pixels per row (rows are stride × 2
// bytes apart) and `rows` rows. Nothing is drawn past either, nor past the
// end of `buffer`.
struct YuyvPicture {
  std::span<uint8_t> buffer;
  int32_t stride = 0;
  int32_t rows = 0;
};

// Draws both units for picture time `t`, the newer first; when both are
// displaying, the older is dropped instead.
void DrawSubpictures(SubpictureDoubleBuffer& units, const YuyvPicture& picture, int64_t t);

// Brings one unit to time `t` and draws it if it is showing.
void DrawUnit(CSubpictureUnit& unit, const YuyvPicture& picture, int64_t t);

}  // namespace kovalmo
