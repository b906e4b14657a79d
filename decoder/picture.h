// DecodedPicture: one picture of the picture store, read by the output side
// (conversion, overlay) while it is lent out for delivery.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kovalmo {

struct DecodedPicture {
  int64_t pts = 0;          // 100 ns, set at delivery
  int64_t arrivalTime = 0;  // 100 ns, when the picture was started
  uint32_t displayIndex = 0;
  uint32_t deliveryStamp = 0;  // 0 = never delivered
  bool skipped = false;
  bool delivered = false;

  // Y (stride `width`), Cb and Cr (stride `width` / 2), rows without gaps.
  std::array<uint8_t*, 3> planes{};
  std::vector<uint8_t> fieldDctMap;  // one byte per macroblock, raster order
  int fieldDctCount = 0;

  int width = 0;   // coded width (multiple of 16)
  int height = 0;  // coded height
  int visibleWidth = 0;   // horizontal_size_value
  int visibleHeight = 0;  // vertical_size_value
  int32_t duration = 0;   // 100 ns, set at delivery
  int aspectRatioCode = 0;
  int frameRateCode = 0;
  bool progressiveSequence = false;
  bool topFieldFirst = false;
  bool repeatFirstField = false;
  bool progressiveFrame = false;
  bool mpeg1 = false;
  int pictureCodingType = 0;  // 1 I, 2 P, 3 B, 4 D
  bool heldByDecoder = false;

  // Backing store of the planes of a picture made outside the picture store;
  // the store's records keep their planes in the store and leave it empty.
  std::vector<uint8_t> storage;
};

}  // namespace kovalmo
