// Colours of DVD subpictures: palette entries in Y, U, V order and the
// palette a unit starts with before the navigator sends one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kovalmo {

struct PaletteEntry {
  uint8_t y = 0;
  uint8_t u = 0;
  uint8_t v = 0;

  friend constexpr bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

using Palette16 = std::array<PaletteEntry, 16>;

inline constexpr Palette16 kDefaultSubpicturePalette{{
    {0x00, 0x80, 0x80}, {0xBF, 0x80, 0x80}, {0x10, 0x80, 0x80}, {0x28, 0x6D, 0xEF},
    {0x51, 0xEF, 0x5A}, {0xBF, 0x80, 0x80}, {0x36, 0x80, 0x80}, {0x28, 0x6D, 0xEF},
    {0xBF, 0x80, 0x80}, {0x51, 0x80, 0x80}, {0xBF, 0x80, 0x80}, {0x10, 0x80, 0x80},
    {0x28, 0x6D, 0xEF}, {0x5C, 0x80, 0x80}, {0xBF, 0x80, 0x80}, {0x1C, 0x80, 0x80},
}};

// Size of a palette property: 16 AM_DVD_YUV entries of 4 bytes (reserved, Y, U, V).
inline constexpr size_t kPalettePropertySize = 16 * 4;

// The palette carried by a palette property; `bytes` holds at least
// kPalettePropertySize bytes.
inline Palette16 PaletteFromProperty(std::span<const uint8_t> bytes) {
  Palette16 palette{};
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = {bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
  return palette;
}

}  // namespace kovalmo
