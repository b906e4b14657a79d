#include "decoder/picture_store.h"

#include <cstddef>

namespace kovalmo {
namespace {

// Bytes after the planes that vector kernels may read past the last row.
constexpr size_t kTailPadding = 64;

size_t PlaneBytes(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2 + kTailPadding;
}

size_t Macroblocks(int width, int height) { return static_cast<size_t>(width / 16) * static_cast<size_t>(height / 16); }

}  // namespace

void PictureStore::Clear() {
  for (DecodedPicture& r : records_) {
    std::vector<uint8_t> storage = std::move(r.storage);
    std::vector<uint8_t> map = std::move(r.fieldDctMap);
    map.clear();
    r = DecodedPicture{};
    r.storage = std::move(storage);
    r.fieldDctMap = std::move(map);
  }
}

void PictureStore::Size(DecodedPicture& record, int width, int height) {
  if (record.storage.size() < PlaneBytes(width, height)) record.storage.resize(PlaneBytes(width, height));
  record.fieldDctMap.reserve(Macroblocks(width, height));
}

void PictureStore::Reserve(int width, int height) {
  for (DecodedPicture& r : records_) Size(r, width, height);
}

DecodedPicture* PictureStore::AllocatePicture(int width, int height) {
  DecodedPicture* chosen = nullptr;
  for (DecodedPicture& r : records_) {
    if (!r.heldByDecoder && r.skipped) {
      chosen = &r;
      break;
    }
  }
  if (!chosen) {
    uint32_t stamp = 0;
    for (DecodedPicture& r : records_) {
      if (r.heldByDecoder) continue;
      if (!chosen || stamp == 0 || r.deliveryStamp <= stamp) {
        chosen = &r;
        stamp = r.deliveryStamp;
      }
    }
  }
  if (!chosen || !Supports(width, height)) return nullptr;

  Size(*chosen, width, height);
  chosen->fieldDctMap.assign(Macroblocks(width, height), 0);
  chosen->fieldDctCount = 0;
  chosen->heldByDecoder = true;
  chosen->delivered = false;
  chosen->width = width;
  chosen->height = height;
  uint8_t* base = chosen->storage.data();
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  chosen->planes = {base, base + luma, base + luma + luma / 4};
  return chosen;
}

DecodedPicture* PictureStore::FindNewestShown() {
  DecodedPicture* newest = nullptr;
  for (DecodedPicture& r : records_) {
    if (!r.delivered || r.skipped) continue;
    if (!newest || r.deliveryStamp >= newest->deliveryStamp) newest = &r;
  }
  return newest;
}

}  // namespace kovalmo
