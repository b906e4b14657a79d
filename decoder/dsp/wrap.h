// Two's-complement wrapping and saturation helpers for the fixed-point kernels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kovalmo {

// Reduces an exact value to 32 bits the way 32-bit integer arithmetic wraps.
constexpr int32_t Wrap32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Keeps the low 16 bits, as a store into a 16-bit coefficient does.
constexpr int16_t Truncate16(int64_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

constexpr int16_t Saturate16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace kovalmo
