// Choosing the pixel kernels by processor: one table of function pointers per
// CpuFeatureFlags word, filled once, and the list of every implementation
// built into this binary with the reference twin it must reproduce.
#pragma once

#include <cstdint>

#include "decoder/dsp/idct.h"
#include "decoder/dsp/mc.h"

namespace kovalmo {

// The kernels one decoder runs with.
struct DspKernels {
  IdctFunctions idct;
  McTable mc{};
};

// The kernels `flags` choose (see SelectIdct and SelectMc). The tables are
// filled on first use, asking the processor once, and live as long as the
// program, so the reference may be kept.
const DspKernels& SelectKernels(uint32_t flags);

// One implementation of a family of kernels. `reference` names the
// implementation whose results it must reproduce byte for byte (nullptr for
// the references themselves: the portable code and the scalar models).
template <class Functions>
struct KernelVariant {
  const char* name;
  const char* reference;
  Functions functions;
};

}  // namespace kovalmo
