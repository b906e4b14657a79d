// Media types: major type, subtype, format type and the format blocks the
// video pins exchange (VIDEOINFOHEADER2 and the MPEG-2 video block).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "filter/framework/guid.h"

namespace kovalmo::fw {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct BitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct VideoInfoHeader2 {
  Rect rcSource;
  Rect rcTarget;
  uint32_t dwBitRate = 0;
  uint32_t dwBitErrorRate = 0;
  int64_t AvgTimePerFrame = 0;  // 100 ns
  uint32_t dwInterlaceFlags = 0;
  uint32_t dwCopyProtectFlags = 0;
  uint32_t dwPictAspectRatioX = 0;
  uint32_t dwPictAspectRatioY = 0;
  uint32_t dwControlFlags = 0;
  uint32_t dwReserved2 = 0;
  BitmapInfoHeader bmiHeader;
};
static_assert(sizeof(VideoInfoHeader2) == 112);

struct Mpeg2VideoInfo {
  VideoInfoHeader2 hdr;
  uint32_t dwStartTimeCode = 0;
  uint32_t cbSequenceHeader = 0;
  uint32_t dwProfile = 0;
  uint32_t dwLevel = 0;
  uint32_t dwFlags = 0;
  uint32_t dwSequenceHeader[1] = {0};
};
static_assert(sizeof(Mpeg2VideoInfo) == 136);

inline constexpr uint32_t kFourccYUY2 = 0x32595559;
inline constexpr uint32_t AM_MPEG2Profile_Main = 2;
inline constexpr uint32_t AM_MPEG2Level_Main = 2;
inline constexpr uint32_t AMMPEG2_DoPanScan = 1;

struct MediaType {
  Guid majortype;
  Guid subtype;
  bool bFixedSizeSamples = true;  // initial state: fixed-size samples of size 1
  bool bTemporalCompression = false;
  uint32_t lSampleSize = 1;
  Guid formattype;
  std::vector<uint8_t> format;  // the format block, byte for byte

  template <typename Block>
  void SetFormat(const Guid& type, const Block& block) {
    formattype = type;
    format.resize(sizeof(Block));
    std::memcpy(format.data(), &block, sizeof(Block));
  }

  // The format block read as `Block`, or nothing when the block is too short.
  template <typename Block>
  std::optional<Block> FormatAs() const {
    if (format.size() < sizeof(Block)) return std::nullopt;
    Block block;
    std::memcpy(&block, format.data(), sizeof(Block));
    return block;
  }

  void SetVariableSize() { bFixedSizeSamples = false; }

  friend bool operator==(const MediaType&, const MediaType&) = default;
};

}  // namespace kovalmo::fw
