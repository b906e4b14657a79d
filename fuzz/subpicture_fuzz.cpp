// Feeds arbitrary subpicture packs, highlight records, palettes and
// compositing switches to the two subpicture units, drawing them over small
// pictures of arbitrary geometry in between.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "filter/subpicture/overlay.h"

namespace {

class Input {
 public:
  explicit Input(std::span<const uint8_t> data) : data_(data) {}
  bool empty() const { return data_.empty(); }
  uint8_t Byte() {
    if (data_.empty()) return 0;
    const uint8_t b = data_.front();
    data_ = data_.subspan(1);
    return b;
  }
  uint16_t Word() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }
  std::span<const uint8_t> Take(size_t n) {
    const auto piece = data_.first(std::min(n, data_.size()));
    data_ = data_.subspan(piece.size());
    return piece;
  }

 private:
  std::span<const uint8_t> data_;
};

// Times are kept small (multiples of 1/87 s) so that control sequences come due.
int64_t TimeOf(uint16_t word) { return int64_t{word} * 10'000'000 / 87; }

// A well-formed pack around arbitrary unit bytes, so that most inputs reach
// the unit assembly.
std::vector<uint8_t> WrapInPack(std::span<const uint8_t> payload) {
  std::vector<uint8_t> pack(2048, 0);
  pack[2] = 1;
  pack[3] = 0xBA;
  const size_t n = std::min<size_t>(payload.size(), 2048 - 24);
  const size_t length = 3 + 0 + 1 + n;
  const uint8_t pes[] = {0, 0, 1, 0xBD, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                         0x81, 0, 0, 0x20};
  std::copy(std::begin(pes), std::end(pes), pack.begin() + 14);
  std::copy_n(payload.begin(), n, pack.begin() + 24);
  return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in({data, size});
  kovalmo::SubpictureDoubleBuffer units;
  std::vector<uint8_t> picture;
  while (!in.empty()) {
    switch (in.Byte() % 6) {
      case 0: {  // unit bytes in a pack, with or without a time
        const uint8_t flags = in.Byte();
        const auto pack = WrapInPack(in.Take(in.Word() % 2100));
        units.Receive(pack, flags & 1 ? std::optional<int64_t>(TimeOf(in.Word())) : std::nullopt);
        break;
      }
      case 1: {  // a raw sample
        const auto bytes = in.Take(in.Byte() & 1 ? 2048 : in.Word() % 2100);
        units.Receive(bytes, std::optional<int64_t>(TimeOf(in.Word())));
        break;
      }
      case 2: units.SetProperty(kovalmo::kSubpicHighlight, in.Take(24)); break;
      case 3: units.SetProperty(kovalmo::kSubpicPalette, in.Take(64)); break;
      case 4: {
        const uint8_t b = in.Byte();
        if (b & 0x80) {
          units.ClearAll();
        } else {
          const uint8_t on[4] = {static_cast<uint8_t>(b & 1), 0, 0, 0};
          units.SetProperty(kovalmo::kSubpicCompositeOn, on);
        }
        break;
      }
      case 5: {  // draw over a picture of arbitrary geometry and buffer size
        const int32_t stride = static_cast<int16_t>(in.Word());
        const int32_t rows = static_cast<int16_t>(in.Word());
        picture.assign(in.Word() % 8192 * 8, 0x55);
        kovalmo::DrawSubpictures(units, {picture, stride % 800, rows % 600}, TimeOf(in.Word()));
        break;
      }
    }
  }
  return 0;
}
