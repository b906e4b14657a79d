// The picture store: six picture records, sized from the sequence header, that
// hold the reference pictures, the picture being decoded and the pictures the
// output side may still re-deliver.
#pragma once

#include <array>

#include "decoder/picture.h"

namespace kovalmo {

inline constexpr int kPictureStoreSize = 6;
// The largest coded picture decoded (high-definition MPEG-2).
inline constexpr int kMaxPictureWidth = 1920;
inline constexpr int kMaxPictureHeight = 1152;

class PictureStore {
 public:
  static bool Supports(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxPictureWidth && height <= kMaxPictureHeight;
  }

  // Clears every record (the memory is kept).
  void Clear();
  // Gives every record room for a picture of `width` x `height` (supported
  // sizes only), so that allocation does not allocate memory.
  void Reserve(int width, int height);

  // A record for a picture of a supported size: never-shown records first,
  // the most recently shown one last. None when all are held by the decoder.
  DecodedPicture* AllocatePicture(int width, int height);
  static void ReleasePicture(DecodedPicture* picture) {
    if (picture) picture->heldByDecoder = false;
  }
  // The shown picture with the largest delivery stamp, or none.
  DecodedPicture* FindNewestShown();

 private:
  static void Size(DecodedPicture& record, int width, int height);

  std::array<DecodedPicture, kPictureStoreSize> records_;
};

}  // namespace kovalmo
