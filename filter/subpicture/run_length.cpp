#include "filter/subpicture/run_length.h"

#include <algorithm>

namespace kovalmo {
namespace {

// Reads one field's bytes a nibble at a time, high nibble first.
class NibbleReader {
 public:
  NibbleReader(std::span<const uint8_t> bytes, uint32_t pos) : bytes_(bytes), pos_(pos) {}

  // false when the next nibble lies past the end of the unit.
  bool Read(uint32_t* nibble) {
    if (pos_ >= bytes_.size()) return false;
    if (!low_) {
      *nibble = bytes_[pos_] >> 4;
    } else {
      *nibble = bytes_[pos_] & 15u;
      ++pos_;
    }
    low_ = !low_;
    return true;
  }
  // Every line starts on a byte boundary.
  void AlignToByte() {
    if (low_) ++pos_;
    low_ = false;
  }
  uint32_t Position() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  uint32_t pos_;
  bool low_ = false;
};

// Codes are 4, 8, 12 or 16 bits long; the leading zero nibbles tell which.
bool ReadCode(NibbleReader& reader, uint32_t* code) {
  uint32_t n = 0;
  if (!reader.Read(&n)) return false;
  uint32_t c = n;
  for (const uint32_t limit : {0x4u, 0x10u, 0x40u}) {
    if (c >= limit) break;
    if (!reader.Read(&n)) return false;
    c = c << 4 | n;
  }
  *code = c;
  return true;
}

}  // namespace

uint32_t DecodeRuns(std::span<const uint8_t> unit, const PixelDataLayout& layout,
                    std::span<SubpictureRun> runs) {
  if (layout.width <= 0 || layout.height <= 0 || layout.bottomOffset >= layout.end) return 0;
  NibbleReader fields[2] = {{unit, layout.topOffset}, {unit, layout.bottomOffset}};
  int field = 0;
  int32_t line = 0;
  int32_t column = 0;
  uint32_t count = 0;
  while (count < runs.size()) {
    // The bottom field's lines end at the control table. The last line of
    // an odd-height area is a top-field line: it is decoded even when the
    // bottom field has reached the table.
    if (field == 1 && fields[1].Position() >= layout.end) break;
    uint32_t code = 0;
    if (!ReadCode(fields[field], &code)) break;
    const int32_t rest = layout.width - column;
    const int32_t coded = static_cast<int32_t>(code >> 2);
    const int32_t length = coded == 0 ? rest : std::min(coded, rest);
    runs[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(code & 3u)};
    column += length;
    if (column >= layout.width) {
      fields[field].AlignToByte();
      field ^= 1;
      column = 0;
      if (++line >= layout.height) break;
    }
  }
  return count;
}

}  // namespace kovalmo
