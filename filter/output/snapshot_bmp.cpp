/*
 * Turns a YUY2 picture in memory into an uncompressed 24-bit BMP file. WriteSnapshotBmp checks its
 * arguments before it opens the file, writes the 54 header bytes, then converts the picture one
 * row at a time from the last row up, passing pixels through SnapshotPixel. A write that fails
 * ends the loop, and the file is closed on each path out.
 */
#include "filter/output/snapshot_bmp.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace kovalmo {

namespace {

constexpr uint32_t kHeaderBytes = 14 + 40;

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Low byte first, as BMP stores numbers. Bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::vector<uint8_t> Headers(uint32_t width, uint32_t height, uint32_t imageBytes) {
  std::vector<uint8_t> h;
  h.reserve(kHeaderBytes);
  Put16(h, 0x4D42);  // "BM"
  Put32(h, imageBytes + kHeaderBytes);
  Put16(h, 0);
  Put16(h, 0);
  Put32(h, kHeaderBytes);
  Put32(h, 40);
  Put32(h, width);
  Put32(h, height);  // positive: rows stored bottom-up
  Put16(h, 1);
  Put16(h, 24);
  Put32(h, 0);  // uncompressed
  Put32(h, imageBytes);
  for (int i = 0; i < 4; ++i) Put32(h, 0);  // resolutions, colours used and important
  return h;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

BgrPixel SnapshotPixel(int y, int cb, int cr) {
  const int cbOffset = cb - 128;
  const int crOffset = cr - 128;
  // Division truncates toward zero: cr 255 gives 359 * 127 / 256 = 178. Green reuses the truncated
  // offsets, so it loses 89 here.
  const int rOff = 359 * crOffset / 256;
  const int bOff = 454 * cbOffset / 256;
  return {Clamp(y + bOff), Clamp(y - bOff / 5 - rOff / 2), Clamp(y + rOff)};
}

bool WriteSnapshotBmp(const std::filesystem::path& file, std::span<const uint8_t> outputBuffer,
                      const OutputGeometry& geometry, int width, int height) {
  // Four source bytes carry two pixels, so an odd width would write past the end of `row`.
  if (width <= 0 || height <= 0 || width % 2 != 0 || geometry.OutputWidth <= 0) return false;
  const size_t stride = geometry.RowStride();
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  // The last row needs its pixels but not the rest of its stride.
  if (outputBuffer.size() < (h - 1) * stride + w * 2) return false;
  // Coded widths are multiples of 16, so rows need no filler; other widths
  // still get the 4-byte row alignment that BMP readers expect.
  const size_t rowBytes = (w * 3 + 3) & ~size_t{3};
  const size_t imageBytes = rowBytes * h;
  if (imageBytes > UINT32_MAX - kHeaderBytes) return false;

  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) return false;
  const std::vector<uint8_t> headers =
      Headers(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
              static_cast<uint32_t>(imageBytes));
  bool ok = std::fwrite(headers.data(), 1, headers.size(), out.get()) == headers.size();

  // Filler bytes after w * 3 keep this zero from row to row.
  std::vector<uint8_t> row(rowBytes, 0);
  for (size_t y = h; ok && y-- > 0;) {
    const uint8_t* src = outputBuffer.data() + y * stride;
    uint8_t* dst = row.data();
    for (size_t x = 0; x < w; x += 2, src += 4) {
      for (const uint8_t luma : {src[0], src[2]}) {
        const BgrPixel p = SnapshotPixel(luma, src[1], src[3]);
        *dst++ = p.b;
        *dst++ = p.g;
        *dst++ = p.r;
      }
    }
    ok = std::fwrite(row.data(), 1, row.size(), out.get()) == row.size();
  }
  // Releasing first prevents a second close. Closing flushes buffered data, so its result counts
  // too.
  return std::fclose(out.release()) == 0 && ok;
}

}  // namespace kovalmo
