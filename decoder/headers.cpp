/*
 * Unpacks header units into StreamState by fixed byte and bit positions, through a zero-filled
 * copy that makes short units readable. Order matters: the sequence header sets MPEG-1 defaults
 * that a following sequence extension partly replaces, and the picture header looks at the
 * previous picture's structure before a picture coding extension overwrites it. Group headers and
 * user data leave the state alone and go to the caller's struct or the caption sink.
 */
#include "decoder/headers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "decoder/bitstream.h"

namespace kovalmo {
namespace {

// The longest fixed-position syntax read here: a sequence header with both
// matrices (8 + 64 + 64 bytes) or a quant matrix extension with both (1 + 64 + 64).
constexpr size_t kLongestHeader = 144;

// extension_start_code_identifier values.
constexpr unsigned kSequenceExtensionId = 1;
constexpr unsigned kQuantMatrixExtensionId = 3;
constexpr unsigned kPictureCodingExtensionId = 8;

// The first bytes of a unit, zero-filled past its end, so that fixed-position
// reads never leave the bytes given.
struct HeaderBytes {
  std::array<uint8_t, kLongestHeader> b{};
  explicit HeaderBytes(std::span<const uint8_t> unit) {
    std::memcpy(b.data(), unit.data(), std::min(unit.size(), b.size()));
  }
  // The index is not checked. The highest one used is 8 + 64 + 63 = 135, in a sequence header with
  // both matrices, which is below kLongestHeader.
  unsigned operator[](size_t i) const { return b[i]; }
};

// The mask works only when `multiple` is a power of two: 720 with 32 gives 751 & -32 = 736.
int RoundUp(int value, int multiple) { return (value + multiple - 1) & -multiple; }

// Reads 64 values that straddle byte borders: each takes the low 8 - shift bits of one byte and
// the top bits of the next. With shift 5, bytes 0x3A 0x80 give 0x40 | 0x10 = 80. The shift must be
// 1 to 7, and the cast drops the bits that belong to the preceding field.
void LoadMatrix(std::array<uint8_t, 64>& matrix, const HeaderBytes& h, size_t first, int shift) {
  for (size_t i = 0; i < 64; ++i)
    matrix[kZigZagScan[i]] =
        static_cast<uint8_t>(h[first + i] << shift | h[first + i + 1] >> (8 - shift));
}

// Must follow the sequence header, whose verticalSize it rounds again and whose mpeg1 flag it
// clears.
void ParseSequenceExtension(StreamState& state, const HeaderBytes& h) {
  state.progressiveSequence = (h[1] >> 3) & 1;
  state.mpeg1 = 0;
  // Interlaced sequences code whole frame pairs of field macroblock rows.
  if (!state.progressiveSequence) state.codedHeight = RoundUp(state.verticalSize, 32);
}

// A matrix whose flag is clear keeps its present values. An intra matrix pushes the second flag
// exactly 64 bytes on, so its bit mask and the shift of 6 hold in both cases.
void ParseQuantMatrixExtension(StreamState& state, const HeaderBytes& h) {
  size_t shift = 0;
  if (h[0] & 0x08) {
    LoadMatrix(state.intraMatrix, h, 0, 5);
    shift = 64;
  }
  if (h[shift] & 0x04) LoadMatrix(state.nonIntraMatrix, h, shift, 6);
}

void ParsePictureCodingExtension(StreamState& state, const HeaderBytes& h) {
  // The sizes are stored as the coded value minus one, so a code of 0 becomes -1. They replace the
  // values the picture header left in the same fields.
  state.forwardRSize = static_cast<int>(h[0] & 0x0F) - 1;
  state.forwardVRSize = static_cast<int>(h[1] >> 4) - 1;
  state.backwardRSize = static_cast<int>(h[1] & 0x0F) - 1;
  state.backwardVRSize = static_cast<int>(h[2] >> 4) - 1;
  state.intraDcPrecision = (h[2] >> 2) & 3;
  state.pictureStructure = h[2] & 3;
  state.topFieldFirst = (h[3] >> 7) & 1;
  state.framePredFrameDct = (h[3] >> 6) & 1;
  state.concealmentVectors = (h[3] >> 5) & 1;
  state.qScaleType = (h[3] >> 4) & 1;
  state.intraVlcFormat = (h[3] >> 3) & 1;
  state.scanTable = (h[3] & 0x04) ? &kAlternateScan : &kZigZagScan;
  state.repeatFirstField = (h[3] >> 1) & 1;
  state.progressiveFrame = (h[4] >> 7) & 1;
}

}  // namespace

int ParseSequenceHeader(StreamState& state, std::span<const uint8_t> unit) {
  const HeaderBytes h(unit);
  // Tested before the first write, so a rejected or truncated header leaves the earlier sequence's
  // state intact.
  if (!(h[6] & 0x20)) return 1;

  // Two 12-bit sizes share three bytes: 0x2D 0x02 0x40 gives 0x2D0 = 720 wide and 0x240 = 576
  // high.
  state.horizontalSize = static_cast<int>(h[0] << 4 | h[1] >> 4);
  state.verticalSize = static_cast<int>((h[1] & 0x0F) << 8 | h[2]);
  state.codedWidth = RoundUp(state.horizontalSize, 16);
  state.codedHeight = RoundUp(state.verticalSize, 16);
  state.aspectRatioCode = static_cast<int>(h[3] >> 4);
  state.frameRateCode = static_cast<int>(h[3] & 0x0F);

  size_t shift = 0;
  if (h[7] & 0x02) {
    LoadMatrix(state.intraMatrix, h, 7, 7);
    shift = 64;
  } else {
    // Defaults are written again on each header, so a matrix loaded for an earlier sequence does
    // not carry over.
    for (size_t i = 0; i < 64; ++i) state.intraMatrix[kZigZagScan[i]] = kDefaultIntraMatrixZigZag[i];
  }
  if (h[7 + shift] & 0x01) {
    for (size_t i = 0; i < 64; ++i) state.nonIntraMatrix[kZigZagScan[i]] = static_cast<uint8_t>(h[8 + shift + i]);
  } else {
    state.nonIntraMatrix.fill(16);
  }

  // An MPEG-1 stream has no extensions to set these fields, so they get their fixed values here.
  state.mpeg1 = 1;
  state.intraDcPrecision = 0;
  state.framePredFrameDct = 1;
  state.qScaleType = 0;
  state.concealmentVectors = 0;
  state.pictureStructure = kFramePicture;
  return 0;
}

int ParseExtension(StreamState& state, std::span<const uint8_t> unit, const Diagnostics& diagnostics) {
  const HeaderBytes h(unit);
  switch (h[0] >> 4) {
    case kSequenceExtensionId:
      // The low three bits of h[1] hold the chroma format and the top bit of the width extension,
      // so 2 means 4:2:0 with that bit clear. A truncated unit fails too, since its marker reads
      // as zero.
      if ((h[1] & 0x07) != 2 || (h[2] & 0xE0) != 0 || !(h[3] & 0x01)) {
        diagnostics.Write(DiagnosticStream::Error, "bad extension\n");
        return 1;
      }
      ParseSequenceExtension(state, h);
      return 0;
    case kQuantMatrixExtensionId:
      ParseQuantMatrixExtension(state, h);
      return 0;
    case kPictureCodingExtensionId:
      ParsePictureCodingExtension(state, h);
      return 0;
    default:  // display extensions and the scalable ones carry nothing we use
      return 0;
  }
}

int ParsePictureHeader(StreamState& state, std::span<const uint8_t> unit) {
  const HeaderBytes h(unit);
  state.pictureCodingType = static_cast<int>((h[1] >> 3) & 7);
  state.forwardVRSize = static_cast<int>((h[3] >> 2) & 1);
  state.forwardRSize = static_cast<int>((h[3] & 3) << 1 | h[4] >> 7) - 1;
  state.backwardVRSize = static_cast<int>((h[4] >> 6) & 1);
  state.backwardRSize = static_cast<int>((h[4] >> 3) & 7) - 1;
  // The picture structure is still the previous picture's: field pictures
  // are taken to come in pairs, and a frame picture always ends a pair.
  state.secondField = (state.pictureStructure != kFramePicture && !state.secondField) ? 1 : 0;
  return 0;
}

int ParseGroupHeader(std::span<const uint8_t> unit, GroupHeader* group) {
  if (group) {
    int bitPos = 0;
    group->timeCode = ReadBits(unit, 25, bitPos);
    group->closedGop = static_cast<int>(ReadBits(unit, 1, bitPos));
    group->brokenLink = static_cast<int>(ReadBits(unit, 1, bitPos));
  }
  return 0;
}

void HandleUserData(std::span<const uint8_t> unit, CaptionSink* sink) {
  if (!sink || unit.size() < 2 || unit[0] != 'C' || unit[1] != 'C') return;
  size_t end = 0;
  // A prefix counts only when its three bytes are all present, so a trailing 00 00 is delivered.
  // For 43 43 05 00 00 01 the sink gets the first three bytes.
  while (end < unit.size() && !(end + 2 < unit.size() && unit[end] == 0 && unit[end + 1] == 0 && unit[end + 2] == 1))
    ++end;
  sink->DeliverCaptionBlock(unit.first(end));
}

}  // namespace kovalmo
