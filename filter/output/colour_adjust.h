// Colour controls of the video output and the colour-adjust record derived
// from them, which the row conversion applies on the fly.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace kovalmo {

// Four controls, each used as an 8-bit value; 128 is neutral for all four.
struct ColourControls {
  int32_t Brightness = 128;
  int32_t Contrast = 128;
  int32_t CbShift = 128;
  int32_t CrShift = 128;
};

// Byte vectors in YUY2 order (Y Cb Y Cr Y Cb Y Cr), so that one 8-byte
// pattern lines up with four output pixels.
struct ColourAdjust {
  std::array<uint8_t, 8> AddVector{};       // saturating add, per position
  std::array<uint8_t, 8> SubVector{};       // saturating subtract, per position
  std::array<uint8_t, 8> ContrastDelta{};   // |Contrast - 128| in every byte
  std::array<uint8_t, 8> ContrastInvert{};  // 0xFF when Contrast < 128
  std::array<uint8_t, 8> MidGrey{};         // 0x80 in every byte
  bool AdjustEnabled = false;               // false: plain interleave
};

// Derives the record. Controls outside 0..255 are clamped to that range.
ColourAdjust MakeColourAdjust(const ColourControls& controls);

// The output pin's controls and record. Set may run on another thread than
// the conversion, which takes one copy of the record per picture.
class ColourSettings {
 public:
  ColourSettings() { SetColourControls(ColourControls{}); }

  void SetColourControls(const ColourControls& controls);
  ColourControls Controls() const;  // the four values as they were set
  ColourAdjust Adjust() const;

 private:
  mutable std::mutex mutex_;
  ColourControls controls_;
  ColourAdjust adjust_;
};

}  // namespace kovalmo
