// The picture store: six picture records, sized from the sequence header, that
// hold the reference pictures, the picture being decoded and the pictures the
// output side may still re-deliver.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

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
  // sizes only), so that allocation does not allocate memory. New room reads
  // as zero bytes and takes no memory until a picture is decoded into it.
  void Reserve(int width, int height);

  // A record for a picture of a supported size: never-shown records first,
  // then the record allocated most recently (so that pictures cycle through
  // as few records as they need), the most recently shown one last. None
  // when all are held by the decoder or the memory for the planes is lacking.
  DecodedPicture* AllocatePicture(int width, int height);
  static void ReleasePicture(DecodedPicture* picture) {
    if (picture) picture->heldByDecoder = false;
  }
  // The shown picture with the largest delivery stamp, or none.
  DecodedPicture* FindNewestShown();

 private:
  struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // The planes of one record, from calloc: the pages are the system's shared
  // zero page until written, so sizing is cheap and deterministic.
  struct PlaneBlock {
    std::unique_ptr<uint8_t, FreeBytes> bytes;
    size_t size = 0;
  };

  bool Size(size_t index, int width, int height);

  std::array<DecodedPicture, kPictureStoreSize> records_;
  std::array<PlaneBlock, kPictureStoreSize> planes_;
  // Number of the allocation that last handed out each record; 0 = never.
  std::array<uint64_t, kPictureStoreSize> lastAllocation_{};
  uint64_t allocations_ = 0;
};

}  // namespace kovalmo
