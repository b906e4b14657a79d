// The media types the filter's pins propose, and the tables that turn MPEG
// aspect-ratio and frame-rate codes into format-block values.
#pragma once

#include <cstdint>

#include "decoder/picture.h"
#include "filter/framework/media_type.h"

namespace kovalmo {

// "Video In" position 0: DVD packs with the MPEG-2 video format block.
fw::MediaType DvdPackVideoType();
// "Video In" position 1: plain MPEG-2 video, no format block.
fw::MediaType ElementaryVideoType();
fw::MediaType SubpictureType();
fw::MediaType Line21Type();
// "Video Out": YUY2 720 x 576 in a VIDEOINFOHEADER2.
fw::MediaType Yuy2OutputType();

struct AspectRatio {
  uint32_t x;
  uint32_t y;
};
// Where the chroma samples of the decoded 4:2:0 picture sit: MPEG-2 puts
// them on the left luma column, MPEG-1 between two columns. Announced in
// dwControlFlags as a colour-info record (AMCONTROL_COLORINFO_PRESENT with
// the chroma subsampling kind in bits 8 to 11).
enum class ChromaSiting : uint32_t { Mpeg1 = 1, Mpeg2 = 5 };
inline constexpr uint32_t AMCONTROL_USED = 0x1;
inline constexpr uint32_t AMCONTROL_COLORINFO_PRESENT = 0x80;

// dwInterlaceFlags of an interlaced MPEG-2 sequence: its frames may hold two
// fields, which each sample's AM_VIDEO_FLAG_* bits describe.
inline constexpr uint32_t AMINTERLACE_IsInterlaced = 0x1;
inline constexpr uint32_t AMINTERLACE_DisplayModeBobOrWeave = 0x80;

// The picture aspect of an MPEG-2 aspect_ratio_information code for a
// picture of `width` x `height`: code 1 means square samples.
AspectRatio AspectFromCode(int aspectRatioCode, int width, int height);
// The picture aspect of an MPEG-1 picture of `width` x `height`, whose
// aspect code gives the shape of one pel (ISO/IEC 11172-2 pel_aspect_ratio).
AspectRatio AspectFromMpeg1Code(int aspectRatioCode, int width, int height);
// 100 ns per frame.
int64_t FrameDurationFromCode(int frameRateCode);

// `base` with its VIDEOINFOHEADER2 set for a YUY2 picture of the given
// size, aspect and frame rate, from an interlaced sequence or not.
fw::MediaType AnnouncedOutputType(const fw::MediaType& base, int width, int height,
                                  int aspectRatioCode, int frameRateCode, bool mpeg1 = false,
                                  bool interlaced = false);

// The AM_VIDEO_FLAG_* bits of a sample holding `picture`: a picture of a
// progressive sequence, or a progressive frame, is woven; the fields of the
// others are shown in their order, the first one again when it repeats.
uint32_t FieldFlags(const DecodedPicture& picture);
// True when `picture` belongs to an interlaced sequence (MPEG-2 with
// progressive_sequence 0).
bool FromInterlacedSequence(const DecodedPicture& picture);

}  // namespace kovalmo
