// Lays out the 16 routines of one motion-compensation set in McTable order
// (average * 8 + narrow * 4 + halfY * 2 + halfX). A set is a type whose
// member template Routine<Width, HalfX, HalfY, Average> is one routine.
#pragma once

#include <cstddef>

#include "decoder/dsp/mc.h"

namespace kovalmo {

template <class Set, bool Average, int Width>
constexpr void PlaceQuarter(McTable& table, size_t first) {
  table[first + 0] = Set::template Routine<Width, false, false, Average>;
  table[first + 1] = Set::template Routine<Width, true, false, Average>;
  table[first + 2] = Set::template Routine<Width, false, true, Average>;
  table[first + 3] = Set::template Routine<Width, true, true, Average>;
}

template <class Set>
constexpr McTable MakeMcTable() {
  McTable table{};
  PlaceQuarter<Set, false, 16>(table, 0);
  PlaceQuarter<Set, false, 8>(table, 4);
  PlaceQuarter<Set, true, 16>(table, 8);
  PlaceQuarter<Set, true, 8>(table, 12);
  return table;
}

}  // namespace kovalmo
