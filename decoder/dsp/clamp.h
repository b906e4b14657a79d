// Pixel clamping shared by the inverse-DCT output stages.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace kovalmo {

// Entry i + kClampTableBias holds i clamped to 0..255, for i in -384..639.
inline constexpr int kClampTableBias = 384;
inline constexpr std::array<uint8_t, 1024> kClampTable = [] {
  std::array<uint8_t, 1024> table{};
  for (int i = 0; i < 1024; ++i) {
    table[i] = static_cast<uint8_t>(std::clamp(i - kClampTableBias, 0, 255));
  }
  return table;
}();

// Results of extreme coefficient blocks fall outside the table; they clamp the
// same way, so the index is bounded first rather than trusted.
inline uint8_t ClampPixel(int32_t value) {
  return kClampTable[std::clamp(value, -kClampTableBias, 1023 - kClampTableBias) + kClampTableBias];
}

}  // namespace kovalmo
