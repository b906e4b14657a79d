#include "decoder/dsp/idct.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <stdexcept>
#include <string>

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/kernels.h"

namespace kovalmo {
namespace {

struct alignas(16) Block {
  std::array<int16_t, 64> c{};
};

using Pixels = std::array<uint8_t, 8 * 12>;  // 8x8 with a stride of 12

constexpr ptrdiff_t kStride = 12;

Block DcOnly(int16_t dc) {
  Block block;
  block.c[0] = dc;
  return block;
}

// Checks the 8x8 area and that the bytes between rows stay untouched.
void ExpectPixels(const Pixels& pixels, uint8_t inside, uint8_t outside, const std::string& name) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    const bool in = i % kStride < 8;
    ASSERT_EQ(pixels[i], in ? inside : outside) << name << " at byte " << i;
  }
}

class IdctEveryVariant : public ::testing::TestWithParam<IdctVariant> {};

TEST_P(IdctEveryVariant, DcOnlyBlockGivesFlatMidGrey) {
  Block block = DcOnly(1024);
  Pixels pixels;
  pixels.fill(7);
  GetParam().functions.put(block.c.data(), pixels.data(), kStride);
  ExpectPixels(pixels, 128, 7, GetParam().name);
}

TEST_P(IdctEveryVariant, AllZeroBlockLeavesPredictionUnchanged) {
  Pixels pixels;
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
  const Pixels before = pixels;
  Block block;
  GetParam().functions.add(block.c.data(), pixels.data(), kStride);
  EXPECT_EQ(pixels, before) << GetParam().name;
}

// A DC of -2400 makes every result -300 and +2400 every result +299 or +300.
TEST_P(IdctEveryVariant, AddClampsAtBothEnds) {
  Pixels pixels;
  pixels.fill(255);
  Block block = DcOnly(-2400);
  GetParam().functions.add(block.c.data(), pixels.data(), kStride);
  ExpectPixels(pixels, 0, 255, GetParam().name);

  pixels.fill(0);
  block = DcOnly(2400);
  GetParam().functions.add(block.c.data(), pixels.data(), kStride);
  ExpectPixels(pixels, 255, 0, GetParam().name);
}

TEST_P(IdctEveryVariant, PutClampsAtBothEnds) {
  Pixels pixels;
  pixels.fill(100);
  Block block = DcOnly(-2048);
  GetParam().functions.put(block.c.data(), pixels.data(), kStride);
  ExpectPixels(pixels, 0, 100, GetParam().name);
  block = DcOnly(2047);
  GetParam().functions.put(block.c.data(), pixels.data(), kStride);
  ExpectPixels(pixels, 255, 100, GetParam().name);
}

// Every block the DC entry points take a short cut on, and the neighbouring
// ones they must hand to the transform: each must give the full transform's
// bytes, for put and for add onto random prediction bytes.
TEST_P(IdctEveryVariant, DcEntryPointsMatchTheFullTransformOnEveryDcBlock) {
  const IdctFunctions& f = GetParam().functions;
  std::mt19937 random(5);
  for (int last = -1; last <= 1; ++last) {
    for (int dc = -2048; dc <= 2047; ++dc) {
      Block input = DcOnly(static_cast<int16_t>(dc));
      input.c[63] = static_cast<int16_t>(last);
      for (const bool add : {false, true}) {
        Pixels expected;
        for (auto& pixel : expected) pixel = static_cast<uint8_t>(random());
        Pixels actual = expected;
        Block scratch = input;
        (add ? f.add : f.put)(scratch.c.data(), expected.data(), kStride);
        scratch = input;
        (add ? f.addDc : f.putDc)(scratch.c.data(), actual.data(), kStride);
        ASSERT_EQ(actual, expected) << GetParam().name << (add ? " addDc" : " putDc") << ", dc "
                                    << dc << ", block[63] " << last;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, IdctEveryVariant, ::testing::ValuesIn(IdctVariants()),
                         [](const auto& test) { return std::string(test.param.name); });

const IdctVariant& VariantNamed(const std::string& name) {
  for (const IdctVariant& variant : IdctVariants()) {
    if (name == variant.name) return variant;
  }
  throw std::runtime_error("no IDCT variant " + name);
}

// SSE2 is part of every x86-64 processor, so there the SIMD implementations
// run, the AVX2 ones where the processor has it; elsewhere the scalar models
// of the same arithmetic do.
TEST(SelectIdct, FlagsChooseTheTransform) {
#if defined(__x86_64__)
  const bool avx2 = CpuHasAvx2();
  const char* const kMmxName = avx2 ? "mmx_avx2" : "mmx_sse2";
  const char* const kSse2Name = avx2 ? "sse2_avx2" : "sse2_sse2";
#else
  const char* const kMmxName = "mmx_c";
  const char* const kSse2Name = "sse2_c";
#endif
  const struct {
    uint32_t flags;
    const char* expected;
  } cases[] = {
      {0, "portable"},
      {kCpuMmx, kMmxName},
      {kCpuMmxExt, kMmxName},
      {kCpuMmxExtAlt, kMmxName},
      {kCpuMmx | kCpuMmxExt, kMmxName},
      {kCpuMmxExt | kCpuMmxExtAlt, kMmxName},
      {kCpuSse2, kSse2Name},
      {kCpuMmx | kCpuSse2, kSse2Name},
      {kCpuMmx | kCpuMmxExt | kCpuSse2 | kCpuMmxExtAlt, kSse2Name},
      {0xFFFFFFF0u, "portable"},
  };
  for (const auto& c : cases) {
    const IdctFunctions chosen = SelectIdct(c.flags);
    const IdctFunctions expected = VariantNamed(c.expected).functions;
    EXPECT_TRUE(chosen.put == expected.put && chosen.add == expected.add &&
                chosen.putDc == expected.putDc && chosen.addDc == expected.addDc)
        << "flags " << c.flags << " should choose " << c.expected;
  }
}

}  // namespace
}  // namespace kovalmo
