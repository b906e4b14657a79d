// SSE2 motion-compensation routines, byte-identical to the portable set.
#pragma once

#include "decoder/dsp/mc.h"

namespace kovalmo {

#if defined(__x86_64__)
const McTable& Sse2McTable();
#endif

}  // namespace kovalmo
