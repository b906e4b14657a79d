/*
 * Gathers the inverse-DCT implementations into tables of four entry points and picks one from the
 * CPU flags. The flags choose the arithmetic, and with it the exact output; AVX2 support only
 * chooses a faster implementation of the same arithmetic. The list of variants pairs each SIMD
 * entry with the scalar model it must match, for tests and benchmarks.
 */
#include "decoder/dsp/idct.h"

#include <array>

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/idct_dc.h"
#include "decoder/dsp/idct_portable.h"
#include "decoder/dsp/idct_rowcol.h"
#include "decoder/dsp/kernels.h"

namespace kovalmo {
namespace {

// A variant's four entry points from its two transforms and the fills.
template <uint32_t FlatMask, IdctFunction Put, IdctFunction Add, auto PutFill, auto AddFill>
constexpr IdctFunctions Entries() {
  // FlatMask must belong to the arithmetic of Put and Add. With block[0] = 4 and block[63] = 0,
  // the portable mask allows a fill with (4 + 4) >> 3 = 1, while the row-column mask has that bit
  // clear and runs the full transform.
  return {Put, Add, IdctDc<FlatMask, Put, PutFill>, IdctDc<FlatMask, Add, AddFill>};
}

constexpr IdctFunctions kPortable =
    Entries<kPortableFlatDc, IdctPutPortable, IdctAddPortable, PutConstant, AddConstant>();
constexpr IdctFunctions kMmxModel =
    Entries<kRowColumnFlatDc, IdctPutMmxModel, IdctAddMmxModel, PutConstant, AddConstant>();
constexpr IdctFunctions kSse2Model =
    Entries<kRowColumnFlatDc, IdctPutSse2Model, IdctAddSse2Model, PutConstant, AddConstant>();

// SSE2 is part of every x86-64 processor; elsewhere the scalar models run.
#if defined(__x86_64__)
constexpr IdctFunctions kMmxFast = Entries<kRowColumnFlatDc, IdctPutMmxSse2, IdctAddMmxSse2,
                                           PutConstantSse2, AddConstantSse2>();
constexpr IdctFunctions kSse2Fast = Entries<kRowColumnFlatDc, IdctPutSse2Sse2, IdctAddSse2Sse2,
                                            PutConstantSse2, AddConstantSse2>();
constexpr IdctFunctions kMmxAvx2 = Entries<kRowColumnFlatDc, IdctPutMmxAvx2, IdctAddMmxAvx2,
                                           PutConstantSse2, AddConstantSse2>();
constexpr IdctFunctions kSse2Avx2 = Entries<kRowColumnFlatDc, IdctPutSse2Avx2, IdctAddSse2Avx2,
                                            PutConstantSse2, AddConstantSse2>();
#else
// These aliases let SelectIdct use the same names on other processors.
constexpr IdctFunctions kMmxFast = kMmxModel;
constexpr IdctFunctions kSse2Fast = kSse2Model;
#endif

constexpr std::array kVariants{
    IdctVariant{"portable", nullptr, kPortable},
    IdctVariant{"mmx_c", nullptr, kMmxModel},
    IdctVariant{"sse2_c", nullptr, kSse2Model},
#if defined(__x86_64__)
    IdctVariant{"mmx_sse2", "mmx_c", kMmxFast},
    IdctVariant{"sse2_sse2", "sse2_c", kSse2Fast},
    // Listed last: left out where the processor cannot run them.
    IdctVariant{"mmx_avx2", "mmx_c", kMmxAvx2},
    IdctVariant{"sse2_avx2", "sse2_c", kSse2Avx2},
#endif
};

#if defined(__x86_64__)
// Must equal the number of AVX2 entries at the end of kVariants: IdctVariants cuts that many off,
// leaving 5 of 7.
constexpr size_t kAvx2Variants = 2;
#endif

}  // namespace

IdctFunctions SelectIdct(uint32_t flags) {
#if defined(__x86_64__)
  const bool avx2 = CpuHasAvx2();
  // SSE2 is tested before MMX because a flag word may hold both, and the two give different
  // arithmetic.
  if (flags & kCpuSse2) return avx2 ? kSse2Avx2 : kSse2Fast;
  if (flags & (kCpuMmx | kCpuMmxExt | kCpuMmxExtAlt)) return avx2 ? kMmxAvx2 : kMmxFast;
#else
  if (flags & kCpuSse2) return kSse2Fast;
  if (flags & (kCpuMmx | kCpuMmxExt | kCpuMmxExtAlt)) return kMmxFast;
#endif
  return kPortable;
}

std::span<const IdctVariant> IdctVariants() {
  const std::span<const IdctVariant> all = kVariants;
#if defined(__x86_64__)
  if (!CpuHasAvx2()) return all.first(all.size() - kAvx2Variants);
#endif
  return all;
}

}  // namespace kovalmo
