// Runs every SIMD routine against its scalar model on many random inputs and
// requires byte-identical results, naming the routine and the first input on
// which they part.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/idct.h"
#include "decoder/dsp/kernels.h"
#include "decoder/dsp/mc.h"

namespace kovalmo {
namespace {

// ---- inverse DCT -----------------------------------------------------------

struct alignas(16) Block {
  std::array<int16_t, 64> c{};
};

// kDcOnly and kDcMismatch blocks also go through the DC entry points.
enum class Coefficients { kSparse, kFullRange, kExtreme, kAnyInt16, kDcOnly, kDcMismatch };

constexpr Coefficients kAllKinds[] = {Coefficients::kSparse,   Coefficients::kFullRange,
                                      Coefficients::kExtreme,  Coefficients::kAnyInt16,
                                      Coefficients::kDcOnly,   Coefficients::kDcMismatch};

Block RandomBlock(Coefficients kind, std::mt19937& random) {
  // Values at and beyond the coefficient limits, where 16-bit saturation and
  // 32-bit wrapping of the transforms come into play.
  static constexpr int16_t kExtremes[] = {-32768, 32767, -2048, 2048, 2047, -2047, 0, 1, -1};
  Block block;
  std::uniform_int_distribution<int> full(-2048, 2047);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> position(0, 63);
  switch (kind) {
    case Coefficients::kSparse:
      for (int n = std::uniform_int_distribution<int>(1, 6)(random); n > 0; --n) {
        // Positions may repeat, so a block can hold fewer nonzero values than draws; the division
        // keeps them within -256 to 255.
        block.c[position(random)] = static_cast<int16_t>(full(random) / 8);
      }
      break;
    case Coefficients::kFullRange:
      for (auto& c : block.c) c = static_cast<int16_t>(full(random));
      break;
    case Coefficients::kExtreme:
      for (auto& c : block.c) c = kExtremes[random() % std::size(kExtremes)];
      break;
    case Coefficients::kAnyInt16:
      for (auto& c : block.c) c = static_cast<int16_t>(any(random));
      break;
    case Coefficients::kDcOnly:
      block.c[0] = static_cast<int16_t>(any(random));
      break;
    case Coefficients::kDcMismatch:
      block.c[0] = static_cast<int16_t>(full(random));
      // Drawing 0 makes a plain DC block; 1 and -1 leave one extra coefficient in the last
      // position.
      block.c[63] = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, 1)(random));
      break;
  }
  return block;
}

std::string Describe(const Block& block) {
  std::ostringstream out;
  for (size_t i = 0; i < 64; ++i) out << (i % 8 == 0 ? "\n  " : " ") << block.c[i];
  return out.str();
}

// Runs one entry point of both variants on the same input; returns a
// description of the first difference, if any.
std::optional<std::string> CompareIdct(const std::string& routine, IdctFunction tested,
                                       IdctFunction reference, const Block& input,
                                       ptrdiff_t stride, size_t destOffset, std::mt19937& random) {
  // The destination is exactly as large as the eight rows need.
  std::vector<uint8_t> expected(destOffset + 7 * static_cast<size_t>(stride) + 8);
  // Random bytes give the add routines a prediction and make a stray write between rows show up as
  // a difference.
  for (auto& pixel : expected) pixel = static_cast<uint8_t>(random());
  std::vector<uint8_t> actual = expected;
  const std::vector<uint8_t> prediction = expected;
  // The routines receive a mutable block and may overwrite it, so each starts from a fresh copy.
  Block scratch = input;
  reference(scratch.c.data(), expected.data() + destOffset, stride);
  scratch = input;
  tested(scratch.c.data(), actual.data() + destOffset, stride);
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    // The min keeps the unsigned subtraction from wrapping: a byte before the destination is
    // reported as row 0, column 0. With offset 5 and stride 13, byte 30 gives 25, hence row 1,
    // column 12; a column of 8 or more lies in the gap between rows.
    const size_t at = i - std::min(i, destOffset);
    std::ostringstream out;
    out << routine << " differs at byte " << i << " (row " << at / stride << ", column "
        << at % stride << "): " << int{actual[i]} << " instead of " << int{expected[i]}
        << "; stride " << stride << ", prediction byte " << int{prediction[i]}
        << ", coefficients:" << Describe(input);
    return out.str();
  }
  return std::nullopt;
}

// The variant of `variants` called `name`: the reference twin of another.
template <class Functions>
const KernelVariant<Functions>& Named(std::span<const KernelVariant<Functions>> variants, const std::string& name) {
  // The result refers into the array behind the span, which must outlive it. An unknown name
  // throws, so a misspelt reference cannot pass unnoticed.
  for (const KernelVariant<Functions>& variant : variants) {
    if (name == variant.name) return variant;
  }
  throw std::runtime_error("no kernel variant " + name);
}

// All inputs of one variant pair; stops at the first difference.
std::optional<std::string> CheckIdct(const std::string& name, const IdctFunctions& tested,
                                     const IdctFunctions& reference, int blocksPerKind) {
  // The fixed seed repeats the same inputs on each run, so a reported difference can be
  // reproduced.
  std::mt19937 random(20240601);
  // A stride of 8 packs the rows without a gap; odd strides change the alignment from row to row.
  static constexpr ptrdiff_t kStrides[] = {8, 9, 13, 16, 24, 720};
  for (const Coefficients kind : kAllKinds) {
    for (int n = 0; n < blocksPerKind; ++n) {
      const Block block = RandomBlock(kind, random);
      const ptrdiff_t stride = kStrides[random() % std::size(kStrides)];
      const size_t offset = random() % 16;
      if (auto failure = CompareIdct(name + " put", tested.put, reference.put, block, stride,
                                     offset, random)) {
        return failure;
      }
      if (auto failure = CompareIdct(name + " add", tested.add, reference.add, block, stride,
                                     offset, random)) {
        return failure;
      }
      // The DC entry points are compared only on blocks whose coefficients are zero apart from
      // positions 0 and 63; they reuse this block, stride and offset but get new prediction bytes.
      if (kind != Coefficients::kDcOnly && kind != Coefficients::kDcMismatch) continue;
      if (auto failure = CompareIdct(name + " putDc", tested.putDc, reference.putDc, block,
                                     stride, offset, random)) {
        return failure;
      }
      if (auto failure = CompareIdct(name + " addDc", tested.addDc, reference.addDc, block,
                                     stride, offset, random)) {
        return failure;
      }
    }
  }
  return std::nullopt;
}

TEST(KernelTwins, EverySimdIdctMatchesItsModel) {
  int checked = 0;
  for (const IdctVariant& variant : IdctVariants()) {
    if (variant.reference == nullptr) continue;
    const auto failure = CheckIdct(variant.name, variant.functions,
                                   Named(IdctVariants(), variant.reference).functions, 4000);
    // The message is evaluated only when the expectation fails, so the optional is not
    // dereferenced while empty.
    EXPECT_FALSE(failure.has_value()) << *failure;
    ++checked;
  }
#if defined(__x86_64__)
  // Without the count, the test would pass even if no variant named a reference. The AVX2 variants
  // add two where the processor has the unit.
  EXPECT_EQ(checked, CpuHasAvx2() ? 4 : 2);
#endif
}

// The checker itself must notice a routine with different arithmetic and say
// which routine and which input.
TEST(KernelTwins, ReportsTheRoutineAndTheInput) {
  // Compares two different scalar models as if one were the other's twin. The put routine is tried
  // first on each block, and the fixed seed keeps the reported routine the same from run to run.
  const auto failure =
      CheckIdct("sse2_c", Named(IdctVariants(), "sse2_c").functions, Named(IdctVariants(), "mmx_c").functions, 100);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("sse2_c put differs at byte"), std::string::npos) << *failure;
  EXPECT_NE(failure->find("coefficients:"), std::string::npos) << *failure;
}

// ---- motion compensation ----------------------------------------------------

enum class Samples { kRandom, kExtreme, kFlat255 };

void Fill(std::vector<uint8_t>& bytes, Samples kind, std::mt19937& random) {
  for (auto& b : bytes) {
    switch (kind) {
      case Samples::kRandom:
        b = static_cast<uint8_t>(random());
        break;
      case Samples::kExtreme:
        // Half the bytes are 255, a quarter 254 and a quarter 0 on average, which stresses the
        // rounding correction of byte averages. Samples 255, 254, 254, 254 have row averages 255
        // and 254, whose rounded average 255 is one above the exact (1017 + 2) >> 2 = 254.
        b = (random() & 1) ? 255 : (random() & 1) ? 254 : 0;
        break;
      case Samples::kFlat255:
        b = 255;
        break;
    }
  }
}

std::optional<std::string> CompareMc(const std::string& set, int index, McFunction tested,
                                     McFunction reference, std::mt19937& random) {
  const int width = (index & 4) ? 8 : 16;
  // The range includes odd and single-row counts, beyond the 16, 8 and 4 rows PredictMacroblock
  // asks for.
  const int rows = std::uniform_int_distribution<int>(1, 17)(random);
  const ptrdiff_t stride = width + std::uniform_int_distribution<int>(0, 40)(random);
  const size_t sourceOffset = random() % 16;
  const size_t destOffset = random() % 16;
  const Samples kind = static_cast<Samples>(random() % 3);
  // Buffers end exactly where the routines may read and write: one byte
  // beyond the width and one row beyond the last.
  std::vector<uint8_t> source(sourceOffset + rows * static_cast<size_t>(stride) + width + 1);
  // For width 8, 2 rows, stride 10 and offset 3 this is 21 bytes, and the last one written is
  // index 20; the source then has 32, and the last one read is index 31.
  std::vector<uint8_t> expected(destOffset + (rows - 1) * static_cast<size_t>(stride) + width);
  Fill(source, kind, random);
  // A flat source still meets a random destination: with 255 in both, a put and an averaging
  // routine would give the same bytes, while a destination byte of 100 averages to (100 + 255 + 1)
  // >> 1 = 178.
  Fill(expected, kind == Samples::kFlat255 ? Samples::kRandom : kind, random);
  // Both routines start from identical old contents, and comparing whole buffers also finds bytes
  // written between the rows.
  std::vector<uint8_t> actual = expected;
  reference(expected.data() + destOffset, source.data() + sourceOffset, stride, rows);
  tested(actual.data() + destOffset, source.data() + sourceOffset, stride, rows);
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    const size_t at = i - std::min(i, destOffset);
    const size_t row = at / stride;
    const size_t column = at % stride;
    // All four samples lie within the source buffer: row is at most rows - 1, and the last row of
    // the destination ends at the block width.
    const uint8_t* s = source.data() + sourceOffset + row * stride + column;
    std::ostringstream out;
    out << set << " routine " << index << " differs at row " << row << ", column " << column
        << ": " << int{actual[i]} << " instead of " << int{expected[i]} << "; rows " << rows
        << ", stride " << stride << ", source offset " << sourceOffset << ", samples s "
        << int{s[0]} << " s' " << int{s[1]} << " t " << int{s[stride]} << " t' "
        << int{s[stride + 1]};
    return out.str();
  }
  return std::nullopt;
}

std::optional<std::string> CheckMc(const McVariant& tested, const McTable& reference,
                                   int callsPerRoutine) {
  std::mt19937 random(19930101);
  for (int index = 0; index < 16; ++index) {
    for (int n = 0; n < callsPerRoutine; ++n) {
      if (auto failure =
              CompareMc(tested.name, index, tested.functions[index], reference[index], random)) {
        return failure;
      }
    }
  }
  return std::nullopt;
}

TEST(KernelTwins, EverySimdMcSetMatchesItsReference) {
  int checked = 0;
  for (const McVariant& variant : McVariants()) {
    if (variant.reference == nullptr) continue;
    const auto failure = CheckMc(variant, Named(McVariants(), variant.reference).functions, 3000);
    EXPECT_FALSE(failure.has_value()) << *failure;
    ++checked;
  }
#if defined(__x86_64__)
  // On x86-64 McVariants lists one set with a reference, sse2; a set added there must raise this
  // count.
  EXPECT_EQ(checked, 1);
#endif
}

TEST(KernelTwins, ReportsTheMcRoutineAndTheInput) {
  McTable swapped = McVariants().front().functions;
  // The table is a copy, so the real set stays intact. Routine 3 now fills only 8 of 16 columns,
  // which the checker reports before it reaches index 7; there the 16-wide routine would overrun
  // buffers sized for 8.
  std::swap(swapped[3], swapped[7]);  // a 16-wide routine where an 8-wide one belongs
  const auto failure = CheckMc({"swapped", "portable", swapped}, McVariants().front().functions, 50);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("swapped routine 3 differs at row 0, column "), std::string::npos)
      << *failure;
}

}  // namespace
}  // namespace kovalmo
