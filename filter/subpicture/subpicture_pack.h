// Finding the subpicture unit bytes in one 2048-byte DVD pack.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kovalmo {

inline constexpr size_t kDvdPackSize = 2048;
inline constexpr uint8_t kSubpictureSubstream = 0x20;

// The payload of a private-stream-1 pack of subpicture substream 0x20 (the
// bytes after the substream id), or nothing for any other pack: another
// stream or substream, a pack shorter or longer than 2048 bytes, or lengths
// that point outside the pack.
std::optional<std::span<const uint8_t>> SubpicturePayload(std::span<const uint8_t> pack);

}  // namespace kovalmo
