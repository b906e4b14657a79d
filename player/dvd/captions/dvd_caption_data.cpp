#include "player/dvd/captions/dvd_caption_data.h"

namespace solvanta::captions {

std::vector<BytePair> FieldOnePairs(std::span<const uint8_t> block) {
  std::vector<BytePair> pairs;
  if (block.size() >= 4 && block[0] == 0x00 && block[1] == 0x00 && block[2] == 0x01 && block[3] == 0xB2)
    block = block.subspan(4);
  if (block.size() < 5 || block[0] != 'C' || block[1] != 'C' || block[2] != 0x01 || block[3] != 0xF8) return pairs;
  const uint8_t attribute = block[4];
  const bool fieldOneFirst = (attribute & 0x80) != 0;
  const size_t fields = ((attribute >> 1) & 0x1F) * 2u + (attribute & 0x01u);
  // Discs mark both fields 0xFF at times, so the field is told by its place:
  // the fields alternate from the one the attribute names first.
  size_t offset = 5;
  for (size_t i = 0; i < fields && offset + 3 <= block.size(); ++i, offset += 3) {
    const uint8_t marker = block[offset];
    if ((marker & 0xFE) != 0xFE) break;
    const bool fieldOne = (i % 2 == 0) == fieldOneFirst;
    if (fieldOne) pairs.emplace_back(block[offset + 1], block[offset + 2]);
  }
  return pairs;
}

}  // namespace solvanta::captions
