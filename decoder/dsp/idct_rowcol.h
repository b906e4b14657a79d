// The SIMD row-column inverse DCT family: constants, the scalar models of
// each variant's arithmetic and, on x86-64, the SSE2 and AVX2 implementations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovalmo {

// Row constants with the column pre-scaling folded in, one set per row pair.
struct RowConstants {
  int16_t c4, c2, c6, c1, c3, c5, c7;
};

inline constexpr RowConstants kRowSetA{16384, 21407, 8867, 22725, 19266, 12873, 4520};
inline constexpr RowConstants kRowSetB{22725, 29692, 12299, 31521, 26722, 17855, 6270};
inline constexpr RowConstants kRowSetC{21407, 27969, 11585, 29692, 25172, 16819, 5906};
inline constexpr RowConstants kRowSetD{19266, 25172, 10426, 26722, 22654, 15137, 5315};

// Rows 0 and 4 use set A, 1 and 7 set B, 2 and 6 set C, 3 and 5 set D.
inline constexpr std::array<RowConstants, 8> kRowConstants{kRowSetA, kRowSetB, kRowSetC, kRowSetD,
                                                           kRowSetA, kRowSetD, kRowSetC, kRowSetB};

// Per-row rounding and final shift of the row transform.
inline constexpr std::array<int32_t, 8> kMmxRowRounding{65536, 3597, 2260, 1203, 0, 120, 512, 512};
inline constexpr int kMmxRowShift = 11;
inline constexpr int32_t kSse2RowRounding = 2048;
inline constexpr int kSse2RowShift = 12;

// Column constants (signed 16-bit multipliers of mulhi).
inline constexpr int16_t kColumnT1 = 13036;
inline constexpr int16_t kColumnT2 = 27146;
inline constexpr int16_t kColumnT3 = -21746;
inline constexpr int16_t kColumnK = -19195;  // SSE2 column transform
inline constexpr int16_t kColumnC4 = 23170;  // MMX column transform

// Scalar models: transform in place, leaving the 16-bit results in `block`.
void MmxTransformModel(int16_t* block);
void Sse2TransformModel(int16_t* block);

void IdctPutMmxModel(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctAddMmxModel(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctPutSse2Model(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctAddSse2Model(int16_t* block, uint8_t* dest, ptrdiff_t stride);

#if defined(__x86_64__)
// The same arithmetic in SSE2 registers, eight columns per operation.
void IdctPutMmxSse2(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctAddMmxSse2(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctPutSse2Sse2(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctAddSse2Sse2(int16_t* block, uint8_t* dest, ptrdiff_t stride);

// The same arithmetic with AVX2 in the row pass; call only when
// CpuHasAvx2() says the processor and the system support it.
void IdctPutMmxAvx2(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctAddMmxAvx2(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctPutSse2Avx2(int16_t* block, uint8_t* dest, ptrdiff_t stride);
void IdctAddSse2Avx2(int16_t* block, uint8_t* dest, ptrdiff_t stride);
#endif

}  // namespace kovalmo
