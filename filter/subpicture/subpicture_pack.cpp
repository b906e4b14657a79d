#include "filter/subpicture/subpicture_pack.h"

namespace kovalmo {

std::optional<std::span<const uint8_t>> SubpicturePayload(std::span<const uint8_t> pack) {
  if (pack.size() != kDvdPackSize || pack[3] != 0xBA) return std::nullopt;
  size_t pes = 14 + (pack[13] & 7u);
  // Every length below comes from the pack itself: each step checks that
  // what it reads next still lies inside the 2048 bytes.
  if (pes + 6 <= pack.size() && pack[pes] == 0 && pack[pes + 1] == 0 && pack[pes + 2] == 1 &&
      pack[pes + 3] == 0xBB)
    pes += 6 + (static_cast<size_t>(pack[pes + 4]) << 8 | pack[pes + 5]);
  if (pes + 9 > pack.size()) return std::nullopt;
  if (pack[pes] != 0 || pack[pes + 1] != 0 || pack[pes + 2] != 1 || pack[pes + 3] != 0xBD)
    return std::nullopt;
  const size_t packetLength = static_cast<size_t>(pack[pes + 4]) << 8 | pack[pes + 5];
  const size_t headerLength = pack[pes + 8];
  const size_t substream = pes + 9 + headerLength;
  if (substream >= pack.size() || pack[substream] != kSubpictureSubstream) return std::nullopt;
  // The packet length counts from after its own field: 3 header bytes, the
  // header data and the substream id come before the unit bytes.
  if (packetLength < 3 + headerLength + 1 || pes + 6 + packetLength > pack.size())
    return std::nullopt;
  return pack.subspan(substream + 1, packetLength - 3 - headerLength - 1);
}

}  // namespace kovalmo
