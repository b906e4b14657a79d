/*
 * Builds the media types the pins propose and turns stream codes into format-block and sample
 * values. AnnouncedOutputType brings the tables together: it takes an existing output type and
 * rewrites its format block from the size, the aspect and frame-rate codes and the interlacing of
 * the stream. FieldFlags does the matching work for a single sample, and takes its
 * interlaced-or-not decision from FromInterlacedSequence.
 */
#include "filter/media_types.h"

#include <numeric>

#include "filter/framework/sample.h"

namespace kovalmo {

using namespace fw;

MediaType DvdPackVideoType() {
  MediaType type;
  type.majortype = MEDIATYPE_DVD_ENCRYPTED_PACK;
  type.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
  Mpeg2VideoInfo info{};
  info.dwProfile = AM_MPEG2Profile_Main;
  info.dwLevel = AM_MPEG2Level_Main;
  info.dwFlags = AMMPEG2_DoPanScan;
  type.SetFormat(FORMAT_MPEG2_VIDEO, info);
  return type;
}

MediaType ElementaryVideoType() {
  MediaType type;
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
  type.formattype = FORMAT_MPEG2_VIDEO;
  return type;
}

MediaType SubpictureType() {
  MediaType type;
  type.majortype = MEDIATYPE_DVD_ENCRYPTED_PACK;
  type.subtype = MEDIASUBTYPE_DVD_SUBPICTURE;
  return type;
}

MediaType Line21Type() {
  MediaType type;
  type.majortype = MEDIATYPE_AUXLine21Data;
  type.subtype = MEDIASUBTYPE_Line21_BytePair;
  return type;
}

MediaType Yuy2OutputType() {
  VideoInfoHeader2 vih{};
  vih.rcTarget = {0, 0, 720, 576};
  vih.dwBitErrorRate = 1000;
  // In units of 100 ns, so about 29.97 frames a second.
  vih.AvgTimePerFrame = 333667;
  vih.dwPictAspectRatioX = 4;
  vih.dwPictAspectRatioY = 3;
  vih.bmiHeader.biSize = 40;
  vih.bmiHeader.biWidth = 720;
  vih.bmiHeader.biHeight = 576;
  vih.bmiHeader.biPlanes = 1;
  vih.bmiHeader.biBitCount = 16;
  vih.bmiHeader.biCompression = kFourccYUY2;
  // YUY2 takes two bytes a pixel, which gives 829440 bytes here.
  vih.bmiHeader.biSizeImage = 720 * 576 * 2;
  vih.bmiHeader.biClrUsed = 0x00FFFFFF;

  MediaType type;
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_YUY2;
  type.SetFormat(FORMAT_VideoInfo2, vih);
  type.lSampleSize = vih.bmiHeader.biSizeImage;
  type.SetVariableSize();
  type.bTemporalCompression = false;
  return type;
}

// Only code 1 depends on the picture size; the other codes name the display aspect directly, and
// code 2 shares the 4:3 default with unknown codes.
AspectRatio AspectFromCode(int aspectRatioCode, int width, int height) {
  switch (aspectRatioCode) {
    case 1: {
      // Keeps the divisor below from being zero, which std::gcd returns for 0 and 0. With valid
      // sizes, 720 x 576 has a divisor of 144 and gives 5:4.
      if (width <= 0 || height <= 0) return {4, 3};
      const int g = std::gcd(width, height);
      return {static_cast<uint32_t>(width / g), static_cast<uint32_t>(height / g)};
    }
    case 3: return {16, 9};
    case 4: return {221, 100};
    default: return {4, 3};
  }
}

AspectRatio AspectFromMpeg1Code(int aspectRatioCode, int width, int height) {
  // Pel width : height by code, as the usual decoders round the printed
  // height : width ratios (0.6735 -> 2000/1347, 0.9375 for CCIR 601 625
  // lines -> 16/15, ...); 0 and 15 are not codes: square pels.
  struct Pel {
    int64_t x, y;
  };
  static constexpr Pel kPels[16] = {{1, 1},       {1, 1},       {2000, 1347}, {64, 45},
                                    {2000, 1523}, {2000, 1611}, {32, 27},     {2000, 1787},
                                    {16, 15},     {2000, 1963}, {2000, 2051}, {2000, 2139},
                                    {8, 9},       {400, 463},   {2000, 2403}, {1, 1}};
  if (width <= 0 || height <= 0) return {4, 3};
  // The mask keeps the index inside the 16 entries for any code, so 16 reads entry 0, square pels.
  const Pel pel = kPels[aspectRatioCode & 15];
  // Picture aspect is pel aspect times picture size. Code 8 at 352 x 288 gives 5632:4320, which
  // the divisor 32 reduces to 176:135.
  const int64_t x = pel.x * width;
  const int64_t y = pel.y * height;
  const int64_t g = std::gcd(x, y);
  return {static_cast<uint32_t>(x / g), static_cast<uint32_t>(y / g)};
}

int64_t FrameDurationFromCode(int frameRateCode) {
  static constexpr int64_t kDurations[] = {333667, 417084, 416666, 400000, 333667,
                                           333333, 200000, 166833, 166667};
  // Codes start at 1, so entry 0 only keeps the index equal to the code and is not read. Code 3
  // gives 400000, 25 frames a second; a code out of range gets the same duration as code 4.
  if (frameRateCode < 1 || frameRateCode > 8) return 333667;
  return kDurations[frameRateCode];
}

MediaType AnnouncedOutputType(const MediaType& base, int width, int height,
                              int aspectRatioCode, int frameRateCode, bool mpeg1, bool interlaced) {
  MediaType type = base;
  // Starting from the block in `base` preserves fields not set below, such as dwBitErrorRate.
  // Without a readable VIDEOINFOHEADER2 they start at zero.
  VideoInfoHeader2 vih = type.FormatAs<VideoInfoHeader2>().value_or(VideoInfoHeader2{});
  const AspectRatio aspect = mpeg1 ? AspectFromMpeg1Code(aspectRatioCode, width, height)
                                   : AspectFromCode(aspectRatioCode, width, height);
  const ChromaSiting siting = mpeg1 ? ChromaSiting::Mpeg1 : ChromaSiting::Mpeg2;
  vih.rcTarget = {0, 0, width, height};
  vih.bmiHeader.biWidth = width;
  vih.bmiHeader.biHeight = height;
  vih.bmiHeader.biSizeImage = static_cast<uint32_t>(width * height * 2);
  vih.bmiHeader.biPlanes = 1;
  vih.bmiHeader.biBitCount = 16;
  vih.bmiHeader.biCompression = kFourccYUY2;
  vih.bmiHeader.biXPelsPerMeter = 0;
  vih.bmiHeader.biYPelsPerMeter = 0;
  vih.bmiHeader.biClrUsed = 0x00FFFFFF;
  vih.bmiHeader.biClrImportant = 0;
  vih.dwPictAspectRatioX = aspect.x;
  vih.dwPictAspectRatioY = aspect.y;
  vih.AvgTimePerFrame = FrameDurationFromCode(frameRateCode);
  vih.dwInterlaceFlags = interlaced ? AMINTERLACE_IsInterlaced | AMINTERLACE_DisplayModeBobOrWeave : 0;
  // The siting value lands in bits 8 to 11: MPEG-2 gives 0x581, MPEG-1 0x181.
  vih.dwControlFlags =
      AMCONTROL_USED | AMCONTROL_COLORINFO_PRESENT | (static_cast<uint32_t>(siting) << 8);
  type.SetFormat(FORMAT_VideoInfo2, vih);
  type.lSampleSize = vih.bmiHeader.biSizeImage;
  type.SetVariableSize();
  return type;
}

bool FromInterlacedSequence(const DecodedPicture& picture) {
  // An MPEG-1 picture never counts as interlaced, whatever its progressiveSequence holds.
  return !picture.mpeg1 && !picture.progressiveSequence;
}

uint32_t FieldFlags(const DecodedPicture& picture) {
  // Returning here leaves topFieldFirst and repeatFirstField unread for progressive sequences. In
  // an interlaced one the bits add up: a progressive frame with both set carries all three flags.
  if (!FromInterlacedSequence(picture)) return AM_VIDEO_FLAG_WEAVE;
  uint32_t flags = picture.progressiveFrame ? AM_VIDEO_FLAG_WEAVE : 0;
  if (picture.topFieldFirst) flags |= AM_VIDEO_FLAG_FIELD1FIRST;
  if (picture.repeatFirstField) flags |= AM_VIDEO_FLAG_REPEAT_FIELD;
  return flags;
}

}  // namespace kovalmo
