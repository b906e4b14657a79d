#include "decoder/dsp/mc.h"

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/mc_avx2.h"
#include "decoder/dsp/mc_portable.h"
#include "decoder/dsp/mc_sse2.h"

namespace kovalmo {

namespace {

// SSE2 is part of every x86-64 processor; elsewhere the portable set serves.
// The AVX2 set computes the same bytes, faster where the processor has it.
const McTable& SimdMcTable() {
#if defined(__x86_64__)
  return CpuHasAvx2() ? Avx2McTable() : Sse2McTable();
#else
  return PortableMcTable();
#endif
}

}  // namespace

McTable SelectMc(uint32_t flags) { return (flags & kCpuMmx) ? SimdMcTable() : PortableMcTable(); }

std::span<const McVariant> McVariants() {
  static const McVariant variants[] = {
    {"portable", PortableMcTable()},
#if defined(__x86_64__)
    {"sse2", Sse2McTable()},
    {"avx2", Avx2McTable()},  // last: left out where the processor lacks AVX2
#endif
  };
  const std::span<const McVariant> all = variants;
#if defined(__x86_64__)
  if (!CpuHasAvx2()) return all.first(all.size() - 1);
#endif
  return all;
}

}  // namespace kovalmo
