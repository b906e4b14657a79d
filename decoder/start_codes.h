// Start-code values (the byte after 00 00 01) of MPEG-1/MPEG-2 video.
#pragma once

#include <cstdint>

namespace kovalmo {

inline constexpr uint8_t kPictureStartCode = 0x00;
inline constexpr uint8_t kFirstSliceCode = 0x01;  // slice_vertical_position 1
inline constexpr uint8_t kLastSliceCode = 0xAF;
// 0xB0 and up: the sequence-level codes below, reserved codes and system codes.
inline constexpr uint8_t kFirstNonSliceCode = 0xB0;
inline constexpr uint8_t kUserDataCode = 0xB2;
inline constexpr uint8_t kSequenceHeaderCode = 0xB3;
inline constexpr uint8_t kSequenceErrorCode = 0xB4;
inline constexpr uint8_t kExtensionCode = 0xB5;
inline constexpr uint8_t kSequenceEndCode = 0xB7;
inline constexpr uint8_t kGroupCode = 0xB8;

// Slice codes number the macroblock rows from 1.
inline constexpr int kSliceCodes = kLastSliceCode + 1;

inline constexpr bool IsSliceCode(uint8_t code) { return code >= kFirstSliceCode && code <= kLastSliceCode; }

}  // namespace kovalmo
