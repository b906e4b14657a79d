#include "decoder/dsp/mc_portable.h"

namespace kovalmo {
namespace {

// One routine per table entry; the template parameters replace every test of
// width, half-pel flags and put/average inside the loop.
template <int Width, bool HalfX, bool HalfY, bool Average>
void Predict(uint8_t* dest, const uint8_t* src, ptrdiff_t stride, int rows) {
  for (; rows > 0; --rows, dest += stride, src += stride) {
    for (int i = 0; i < Width; ++i) {
      int value;
      if constexpr (HalfX && HalfY) {
        value = (src[i] + src[i + 1] + src[i + stride] + src[i + stride + 1] + 2) >> 2;
      } else if constexpr (HalfX) {
        value = (src[i] + src[i + 1] + 1) >> 1;
      } else if constexpr (HalfY) {
        value = (src[i] + src[i + stride] + 1) >> 1;
      } else {
        value = src[i];
      }
      if constexpr (Average) value = (dest[i] + value + 1) >> 1;
      dest[i] = static_cast<uint8_t>(value);
    }
  }
}

template <bool Average, int Width>
constexpr std::array<McFunction, 4> Quarter() {
  return {Predict<Width, false, false, Average>, Predict<Width, true, false, Average>,
          Predict<Width, false, true, Average>, Predict<Width, true, true, Average>};
}

constexpr McTable kTable = [] {
  McTable table{};
  const std::array<std::array<McFunction, 4>, 4> parts{Quarter<false, 16>(), Quarter<false, 8>(),
                                                       Quarter<true, 16>(), Quarter<true, 8>()};
  for (size_t part = 0; part < 4; ++part) {
    for (size_t i = 0; i < 4; ++i) table[part * 4 + i] = parts[part][i];
  }
  return table;
}();

}  // namespace

const McTable& PortableMcTable() { return kTable; }

}  // namespace kovalmo
