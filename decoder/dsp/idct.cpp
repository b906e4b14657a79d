#include "decoder/dsp/idct.h"

#include <array>

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/idct_dc.h"
#include "decoder/dsp/idct_portable.h"
#include "decoder/dsp/idct_rowcol.h"

namespace kovalmo {
namespace {

// A variant's four entry points from its two transforms and the fills.
template <uint32_t FlatMask, IdctFunction Put, IdctFunction Add, auto PutFill, auto AddFill>
constexpr IdctFunctions Entries() {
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
#else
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
#endif
};

}  // namespace

IdctFunctions SelectIdct(uint32_t flags) {
  if (flags & kCpuSse2) return kSse2Fast;
  if (flags & (kCpuMmxExt | kCpuMmxExtAlt)) return kMmxFast;
  if (flags & kCpuMmx) return kMmxFast;
  return kPortable;
}

std::span<const IdctVariant> IdctVariants() { return kVariants; }

}  // namespace kovalmo
