/*
 * Computes motion-compensated blocks pixel by pixel in plain int arithmetic, with one template
 * instantiated for each of the 16 cases; the instantiations are gathered into a table at compile
 * time, which the accessor returns by reference.
 */
#include "decoder/dsp/mc_portable.h"

#include "decoder/dsp/mc_table.h"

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
        // One rounding over all four samples: 0, 0, 0, 1 give 3 >> 2 = 0, while averaging in two
        // rounded steps would give 1.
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

struct Routines {
  template <int Width, bool HalfX, bool HalfY, bool Average>
  static void Routine(uint8_t* dest, const uint8_t* src, ptrdiff_t stride, int rows) {
    Predict<Width, HalfX, HalfY, Average>(dest, src, stride, rows);
  }
};

constexpr McTable kTable = MakeMcTable<Routines>();

}  // namespace

const McTable& PortableMcTable() { return kTable; }

}  // namespace kovalmo
