/*
 * Hands out picture records and manages the plane memory behind them. AllocatePicture picks a
 * record, lets Size grow its block if needed, then marks it held and points its planes into the
 * block. Blocks grow but never shrink, so once Reserve has succeeded, pictures up to that size
 * need no new memory.
 */
#include "decoder/picture_store.h"

#include <cstddef>

namespace kovalmo {
namespace {

// Bytes after the planes that vector kernels may read past the last row.
constexpr size_t kTailPadding = 64;

size_t PlaneBytes(int width, int height) {
  // 4:2:0 needs one and a half bytes per pixel: 720 x 576 gives 622080, plus the padding.
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2 + kTailPadding;
}

size_t Macroblocks(int width, int height) { return static_cast<size_t>(width / 16) * static_cast<size_t>(height / 16); }

}  // namespace

void PictureStore::Clear() {
  for (DecodedPicture& r : records_) {
    // The map is moved out and back so that its capacity survives the reset and later pictures
    // need not allocate it again.
    std::vector<uint8_t> map = std::move(r.fieldDctMap);
    map.clear();
    r = DecodedPicture{};
    r.fieldDctMap = std::move(map);
  }
}

bool PictureStore::Size(size_t index, int width, int height) {
  PlaneBlock& block = planes_[index];
  const size_t bytes = PlaneBytes(width, height);
  if (block.size < bytes) {
    // The old block is freed first so that both never exist together. Its size goes to 0, so after
    // a failed calloc the next call tries again.
    block.bytes.reset();
    block.size = 0;
    block.bytes.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    if (!block.bytes) return false;
    block.size = bytes;
  }
  records_[index].fieldDctMap.reserve(Macroblocks(width, height));
  return true;
}

void PictureStore::Reserve(int width, int height) {
  // A failure is ignored here, because AllocatePicture calls Size again and reports it.
  for (size_t i = 0; i < records_.size(); ++i) Size(i, width, height);
}

DecodedPicture* PictureStore::AllocatePicture(int width, int height) {
  if (!Supports(width, height)) return nullptr;
  const DecodedPicture* newestShown = FindNewestShown();
  size_t chosen = records_.size();
  for (size_t i = 0; i < records_.size(); ++i) {
    if (!records_[i].heldByDecoder && records_[i].skipped) {
      chosen = i;
      break;
    }
  }
  // Reusing the record that was released last keeps the decoder on records
  // whose pages are already in memory; the newest shown picture stays intact
  // for re-delivery while any other record is free.
  if (chosen == records_.size()) {
    for (size_t i = 0; i < records_.size(); ++i) {
      if (records_[i].heldByDecoder || &records_[i] == newestShown) continue;
      // The strict comparison gives ties, such as records never used, to the lowest index.
      if (chosen == records_.size() || lastAllocation_[i] > lastAllocation_[chosen]) chosen = i;
    }
  }
  if (chosen == records_.size()) {
    if (!newestShown || newestShown->heldByDecoder) return nullptr;
    chosen = static_cast<size_t>(newestShown - records_.data());
  }
  // Comes before the record is marked, so a failure does not leave it held.
  if (!Size(chosen, width, height)) return nullptr;

  DecodedPicture& record = records_[chosen];
  // Counting starts at 1, which keeps 0 for records never handed out.
  lastAllocation_[chosen] = ++allocations_;
  record.fieldDctMap.assign(Macroblocks(width, height), 0);
  record.fieldDctCount = 0;
  record.heldByDecoder = true;
  record.delivered = false;
  record.width = width;
  record.height = height;
  uint8_t* base = planes_[chosen].bytes.get();
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  // For 720 x 576, Cb starts at byte 414720 and Cr at 518400.
  record.planes = {base, base + luma, base + luma + luma / 4};
  return &record;
}

DecodedPicture* PictureStore::FindNewestShown() {
  DecodedPicture* newest = nullptr;
  for (DecodedPicture& r : records_) {
    if (!r.delivered || r.skipped) continue;
    // On equal stamps the later record wins.
    if (!newest || r.deliveryStamp >= newest->deliveryStamp) newest = &r;
  }
  return newest;
}

}  // namespace kovalmo
