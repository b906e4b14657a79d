// StreamState: the decoder's record of the current sequence and picture
// parameters, filled by the header parsers and the decode loop, and only read
// while the slices of a picture are decoded (by any number of threads at once).
#pragma once

#include <array>
#include <cstdint>

#include "decoder/tables.h"

namespace kovalmo {

enum PictureCodingType : int { kPictureI = 1, kPictureP = 2, kPictureB = 3, kPictureD = 4 };
enum PictureStructure : int { kTopField = 1, kBottomField = 2, kFramePicture = 3 };

struct StreamState {
  // Sequence header and sequence extension
  int codedWidth = 0;   // horizontal_size_value rounded up to 16
  int codedHeight = 0;  // vertical_size_value rounded up to 16 (32 for interlaced MPEG-2)
  int horizontalSize = 0;  // horizontal_size_value: the visible width
  int verticalSize = 0;    // vertical_size_value: the visible height
  int aspectRatioCode = 0;
  int frameRateCode = 0;
  std::array<uint8_t, 64> intraMatrix{};     // raster order
  std::array<uint8_t, 64> nonIntraMatrix{};  // raster order
  int mpeg1 = 0;
  int progressiveSequence = 0;

  // Picture header and picture coding extension
  int pictureCodingType = 0;
  int forwardRSize = 0;
  int forwardVRSize = 0;
  int backwardRSize = 0;
  int backwardVRSize = 0;
  int secondField = 0;
  int intraDcPrecision = 0;
  int pictureStructure = 0;
  int framePredFrameDct = 0;
  int concealmentVectors = 0;
  int qScaleType = 0;
  int intraVlcFormat = 0;
  const ScanTable* scanTable = &kZigZagScan;
  int topFieldFirst = 0;
  int repeatFirstField = 0;
  int progressiveFrame = 0;

  // Reference planes (Y, Cb, Cr) of the top and bottom fields, set by the
  // decode loop for each picture; the bottom sets start one line further, so
  // that with a doubled stride they address the bottom field. For frame
  // prediction the top sets are the frames.
  std::array<const uint8_t*, 3> forwardTop{}, forwardBottom{}, backwardTop{}, backwardBottom{};
};

}  // namespace kovalmo
