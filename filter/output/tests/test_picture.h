// Pictures for the output tests: planes filled by hand or from raw I420.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/picture.h"

namespace kovalmo::testing {

// A width x height 4:2:0 picture whose planes live in its own storage.
inline DecodedPicture MakePicture(int width, int height, uint8_t y = 128, uint8_t cb = 128,
                                  uint8_t cr = 128) {
  DecodedPicture p;
  p.width = p.visibleWidth = width;
  p.height = p.visibleHeight = height;
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  p.storage.assign(luma + luma / 2, y);
  std::fill(p.storage.begin() + static_cast<ptrdiff_t>(luma),
            p.storage.begin() + static_cast<ptrdiff_t>(luma + luma / 4), cb);
  std::fill(p.storage.begin() + static_cast<ptrdiff_t>(luma + luma / 4), p.storage.end(), cr);
  p.planes = {p.storage.data(), p.storage.data() + luma, p.storage.data() + luma + luma / 4};
  p.progressiveFrame = true;
  return p;
}

inline uint8_t& Luma(DecodedPicture& p, int x, int y) {
  return p
      .planes[0][static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}
inline uint8_t& Chroma(DecodedPicture& p, int plane, int x, int y) {
  return p.planes[plane][static_cast<size_t>(y) * static_cast<size_t>(p.width / 2) +
                         static_cast<size_t>(x)];
}

// A picture over a copy of one raw I420 frame.
inline DecodedPicture PictureFromI420(std::span<const uint8_t> frame, int width, int height) {
  DecodedPicture p = MakePicture(width, height);
  std::copy_n(frame.begin(), std::min(frame.size(), p.storage.size()), p.storage.begin());
  return p;
}

// Sets every luma byte of one row.
inline void FillLumaRow(DecodedPicture& p, int row, uint8_t value) {
  for (int x = 0; x < p.width; ++x) Luma(p, x, row) = value;
}

}  // namespace kovalmo::testing
