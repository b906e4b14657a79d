/*
 * Runs the motion compensation variants from McVariants over random pictures and compares the
 * result sample by sample with plain scalar arithmetic. Picture supplies the reference and the
 * target, and Sample computes the expected value from the reference, so the tests do not depend on
 * one variant agreeing with another. The parameterised tests cover vector splitting, field
 * addressing and rounding; the last test covers how a flag word picks a variant.
 */
#include "decoder/dsp/mc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decoder/dsp/cpu.h"
#include "decoder/dsp/kernels.h"

namespace kovalmo {
namespace {

// A 64x64 picture (chroma 32x32) of random samples.
struct Picture {
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 64;
  std::vector<uint8_t> planes[3];

  explicit Picture(uint32_t seed) {
    // The standard fixes the output of mt19937, so a seed gives the same picture on each platform
    // and a failure can be repeated. Reference and target take different seeds, so a block that
    // was never written does not pass as a predicted one.
    std::mt19937 random(seed);
    planes[0].resize(kWidth * kHeight);
    planes[1].resize(kWidth * kHeight / 4);
    planes[2].resize(kWidth * kHeight / 4);
    for (auto& plane : planes) {
      for (auto& sample : plane) sample = static_cast<uint8_t>(random());
    }
  }
};

// One output sample at integer position (x, y) with half-pel flags, by the
// pixel arithmetic of the routines.
int Sample(const std::vector<uint8_t>& plane, int stride, int x, int y, int halfX, int halfY) {
  // There is no bounds check: with a half-pel flag set, the sample to the right or below must also
  // lie inside the plane.
  const auto at = [&](int dx, int dy) { return int{plane[(y + dy) * stride + x + dx]}; };
  // Halves round up: samples 1, 2, 2, 2 give (7 + 2) >> 2 = 2, and in the two-sample cases 3 and 4
  // give (7 + 1) >> 1 = 4.
  if (halfX && halfY) return (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) >> 2;
  if (halfX) return (at(0, 0) + at(1, 0) + 1) >> 1;
  if (halfY) return (at(0, 0) + at(0, 1) + 1) >> 1;
  return at(0, 0);
}

// Where a vector lands for the macroblock at (16, 16): integer offsets and
// half-pel flags of luma and chroma.
struct VectorCase {
  // Vectors count half samples. Luma takes the floor of half the vector as offset and the low bit
  // as flag: -3 gives offset -2 and flag 1. Chroma first halves the vector towards zero, then
  // splits it the same way: -3 becomes -1, which gives offset -1 and flag 1. The case (-1, -1)
  // tells this from halving downwards, since its chroma vector must become 0.
  int mvx, mvy;
  int lumaDx, lumaDy, lumaHalfX, lumaHalfY;
  int chromaDx, chromaDy, chromaHalfX, chromaHalfY;
};

constexpr VectorCase kVectorCases[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, -1, 1, 1, 0, 0, 0, 0},
    {3, 0, 1, 0, 1, 0, 0, 0, 1, 0},
    {-3, 0, -2, 0, 1, 0, -1, 0, 1, 0},
    {0, 5, 0, 2, 0, 1, 0, 1, 0, 0},
    {6, -6, 3, -3, 0, 0, 1, -2, 1, 1},
    {-7, 2, -4, 1, 1, 0, -2, 0, 1, 1},
};

class PredictEveryVariant : public ::testing::TestWithParam<McVariant> {};

TEST_P(PredictEveryVariant, VectorsAddressTheRightSamples) {
  const Picture reference(1);
  constexpr int kX = 16;
  constexpr int kY = 16;
  for (const VectorCase& c : kVectorCases) {
    SCOPED_TRACE("vector (" + std::to_string(c.mvx) + ", " + std::to_string(c.mvy) + ")");
    // A fresh target for each vector keeps a correct block from an earlier case from hiding a
    // missing write.
    Picture target(2);
    // These pointers include the macroblock row but not the column, which the prediction adds
    // itself; the reference pointers stay at the plane start because both coordinates are applied
    // to them.
    uint8_t* const dest[3] = {target.planes[0].data() + kY * Picture::kWidth,
                              target.planes[1].data() + kY / 2 * Picture::kWidth / 2,
                              target.planes[2].data() + kY / 2 * Picture::kWidth / 2};
    const uint8_t* const ref[3] = {reference.planes[0].data(), reference.planes[1].data(),
                                   reference.planes[2].data()};
    PredictMacroblock(GetParam().functions.data(), kX, kY, 0, 0, 0, c.mvx, c.mvy, dest, ref,
                      Picture::kWidth, 16);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(dest[0][y * Picture::kWidth + kX + x],
                  Sample(reference.planes[0], Picture::kWidth, kX + x + c.lumaDx,
                         kY + y + c.lumaDy, c.lumaHalfX, c.lumaHalfY))
            << "luma " << x << "," << y;
      }
    }
    for (int plane = 1; plane < 3; ++plane) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ(dest[plane][y * Picture::kWidth / 2 + kX / 2 + x],
                    Sample(reference.planes[plane], Picture::kWidth / 2, kX / 2 + x + c.chromaDx,
                           kY / 2 + y + c.chromaDy, c.chromaHalfX, c.chromaHalfY))
              << "plane " << plane << " at " << x << "," << y;
        }
      }
    }
  }
}

// Field addressing of the lower 16x8 half: doubled stride, a one-line source
// offset into the bottom field, eight rows into the lower half of the
// destination, and nothing written outside it.
TEST_P(PredictEveryVariant, LowerHalfInBottomField) {
  const Picture reference(3);
  Picture target(4);
  // Copied before the prediction runs, as the expected value of each byte outside the block.
  const Picture untouched = target;
  constexpr int kStride = 2 * Picture::kWidth;
  constexpr int kX = 32;
  constexpr int kY = 8;  // field line of the lower half, source side
  uint8_t* const dest[3] = {target.planes[0].data(), target.planes[1].data(),
                            target.planes[2].data()};
  const uint8_t* const ref[3] = {reference.planes[0].data(), reference.planes[1].data(),
                                 reference.planes[2].data()};
  // The vector (4, 4) is two whole luma samples and one whole chroma sample each way, so no
  // interpolation takes part and only the addressing is tested.
  PredictMacroblock(GetParam().functions.data(), kX, kY, 1, Picture::kWidth, Picture::kWidth, 4, 4,
                    dest, ref, kStride, 8);
  for (int plane = 0; plane < 3; ++plane) {
    const int width = plane == 0 ? Picture::kWidth : Picture::kWidth / 2;
    const int mbWidth = plane == 0 ? 16 : 8;
    const int rows = plane == 0 ? 8 : 4;
    const int shift = plane == 0 ? 0 : 1;
    for (size_t i = 0; i < target.planes[plane].size(); ++i) {
      const int x = static_cast<int>(i) % width;
      const int line = static_cast<int>(i) / width;
      const int fieldRow = line / 2;
      const bool inside = line % 2 == 1 && x >= (kX >> shift) && x < (kX >> shift) + mbWidth &&
                          fieldRow >= rows && fieldRow < 2 * rows;
      const int expected =
          inside ? reference.planes[plane][(2 * ((kY >> shift) + (fieldRow - rows) + (2 >> shift)) + 1) * width +
                                           x + (2 >> shift)]
                 : untouched.planes[plane][i];
      ASSERT_EQ(target.planes[plane][i], expected) << "plane " << plane << " byte " << i;
    }
  }
}

TEST_P(PredictEveryVariant, AveragingRoundsUp) {
  // Routine 8 averages blocks 16 samples wide and routine 12 blocks 8 wide, both at whole-sample
  // positions.
  for (const int index : {8, 12}) {
    const struct {
      uint8_t dest, source, expected;
    } cases[] = {{255, 0, 128}, {255, 254, 255}, {0, 1, 1}, {10, 13, 12}};
    // The expected value is (dest + source + 1) >> 1: 10 and 13 give 24 >> 1 = 12. The pair 255
    // and 254 sums to 510, so it also catches a sum cut to eight bits.
    for (const auto& c : cases) {
      std::array<uint8_t, 16 * 2> dest;
      std::array<uint8_t, 16 * 2 + 1> source;
      dest.fill(c.dest);
      source.fill(c.source);
      GetParam().functions[index](dest.data(), source.data(), 16, 2);
      const size_t width = index == 8 ? 16 : 8;
      for (size_t i = 0; i < dest.size(); ++i) {
        // Rows are 16 bytes apart, so the narrow routine must leave columns 8 to 15 of both rows
        // as they were.
        ASSERT_EQ(dest[i], i % 16 < width ? c.expected : c.dest)
            << "routine " << index << " dest " << int{c.dest} << " source " << int{c.source};
      }
    }
  }
}

// The variant name becomes part of the test name, so names must be unique and use only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Kernels, PredictEveryVariant, ::testing::ValuesIn(McVariants()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SelectMc, BitZeroChoosesTheSimdSet) {
  // Relies on the order of McVariants: portable set first, SIMD set last. The local must outlive
  // the two references into it.
  const auto variants = McVariants();
  const McTable& simd = variants.back().functions;
  const McTable& portable = variants.front().functions;
  EXPECT_EQ(SelectMc(0), portable);
  EXPECT_EQ(SelectMc(kCpuSse2 | kCpuMmxExt), portable);
  EXPECT_EQ(SelectMc(kCpuMmx), simd);
  EXPECT_EQ(SelectMc(0xFFFFFFFFu), simd);
}

}  // namespace
}  // namespace kovalmo
