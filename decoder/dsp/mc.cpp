#include "decoder/dsp/mc.h"

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/kernels.h"
#include "decoder/dsp/mc_portable.h"
#include "decoder/dsp/mc_sse2.h"

namespace kovalmo {

namespace {

// SSE2 is part of every x86-64 processor; elsewhere the portable set serves.
const McTable& SimdMcTable() {
#if defined(__x86_64__)
  return Sse2McTable();
#else
  return PortableMcTable();
#endif
}

}  // namespace

McTable SelectMc(uint32_t flags) { return (flags & kCpuMmx) ? SimdMcTable() : PortableMcTable(); }

std::span<const McVariant> McVariants() {
  static const McVariant variants[] = {
    {"portable", nullptr, PortableMcTable()},
#if defined(__x86_64__)
    {"sse2", "portable", Sse2McTable()},
#endif
  };
  return variants;
}

}  // namespace kovalmo
