#include "decoder/dsp/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kovalmo {

namespace {

uint32_t ProbeCpuFeatures() {
  uint32_t flags = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    if (edx & bit_MMX) flags |= kCpuMmx;
    if (edx & bit_SSE) flags |= kCpuMmxExt;  // SSE brought the extended MMX instructions
    if (edx & bit_SSE2) flags |= kCpuSse2;
  }
  // AMD processors announce their MMX extensions in the extended leaf.
  if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (edx & (1u << 22))) {
    flags |= kCpuMmxExtAlt;
  }
#endif
  return flags;
}

bool ProbeAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  // OSXSAVE: the system manages the extended state and XGETBV reads it.
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  unsigned xcr0 = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;  // XMM and upper YMM halves
  if ((xcr0 & kSseAndAvxState) != kSseAndAvxState) return false;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2) != 0;
#else
  return false;
#endif
}

}  // namespace

// The processor does not change while the program runs: ask it once.
uint32_t DetectCpuFeatures() {
  static const uint32_t flags = ProbeCpuFeatures();
  return flags;
}

bool CpuHasAvx2() {
  static const bool avx2 = ProbeAvx2();
  return avx2;
}

}  // namespace kovalmo
