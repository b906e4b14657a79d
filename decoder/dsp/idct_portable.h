// The portable fixed-point Chen-Wang inverse DCT.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovalmo {

// Transform only: the row pass runs in place on `block`, the column results
// (unclamped, 32-bit) go to `out` in raster order.
void ChenWangTransform(int16_t* block, int32_t* out);

void IdctPutPortable(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctAddPortable(int16_t* block, uint8_t* dest, ptrdiff_t stride);

}  // namespace kovalmo
