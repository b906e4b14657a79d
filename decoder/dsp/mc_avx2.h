// AVX2 motion-compensation routines, byte-identical to the portable set.
// Only for processors where CpuHasAvx2() holds.
#pragma once

#include "decoder/dsp/mc.h"

namespace kovalmo {

#if defined(__x86_64__)
const McTable& Avx2McTable();
#endif

}  // namespace kovalmo
