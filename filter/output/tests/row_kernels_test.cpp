// The SIMD row kernels must give the portable twin's bytes exactly, and
// neither may touch anything past its last group.
#include "filter/output/row_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filter/output/tests/kernel_variants.h"

namespace kovalmo {
namespace {

// Fills output buffers beforehand, so a stray write in the tail shows unless it happens to store
// this same value.
constexpr uint8_t kSentinel = 0xA5;
// Two groups' worth of output bytes, enough to catch a kernel that runs one wide step too far.
constexpr size_t kTail = 32;

class OutputRowKernelsAgree : public ::testing::TestWithParam<const RowKernels*> {
 protected:
  // Exactly sized, so that a read past the last group shows under ASan.
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    // Runs of a few values make the combing filter's both outcomes common.
    std::uniform_int_distribution<int> byte(0, 255);
    // The mode is drawn once per vector. One vector in four keeps just the top two bits, leaving
    // 0, 64, 128 and 192, so equal neighbours turn up often.
    std::uniform_int_distribution<int> mode(0, 3);
    const int m = mode(rng_);
    for (auto& b : v) b = static_cast<uint8_t>(m == 0 ? byte(rng_) & 0xC0 : byte(rng_));
    return v;
  }

  // The range goes past both ends of a byte, so clamped controls are covered. Each control has a
  // 30% chance of being forced to neutral, which mixes active and idle adjustments.
  ColourAdjust RandomAdjust() {
    std::uniform_int_distribution<int> control(-20, 275);
    std::bernoulli_distribution neutral(0.3);
    const auto pick = [&] { return neutral(rng_) ? 128 : control(rng_); };
    return MakeColourAdjust({pick(), pick(), pick(), pick()});
  }

  static std::vector<uint8_t> Output(int groups) {
    return std::vector<uint8_t>(static_cast<size_t>(groups) * 16 + kTail, kSentinel);
  }

  static void ExpectTailUntouched(const std::vector<uint8_t>& out, int groups) {
    for (size_t i = static_cast<size_t>(groups) * 16; i < out.size(); ++i) {
      ASSERT_EQ(out[i], kSentinel) << "byte " << i << " past " << groups << " groups";
    }
  }

  // The fixed seed makes a failure repeatable. GoogleTest builds a new fixture for each test, so
  // every variant sees the same inputs.
  std::mt19937 rng_{20240611};
  // Zero groups is included and must write nothing. Odd counts exercise what is left over when a
  // kernel takes several groups at once.
  std::uniform_int_distribution<int> groupCount_{0, 49};
  const RowKernels& portable_ = PortableRowKernels();
};

TEST_P(OutputRowKernelsAgree, Interleave) {
  for (int run = 0; run < 400; ++run) {
    const int groups = groupCount_(rng_);
    const auto n = static_cast<size_t>(groups);
    // One group reads 8 luma, 4 Cb and 4 Cr bytes and writes 16.
    const auto y = Bytes(n * 8), cb = Bytes(n * 4), cr = Bytes(n * 4);
    auto expected = Output(groups), actual = Output(groups);
    portable_.interleave(y.data(), cb.data(), cr.data(), expected.data(), groups);
    GetParam()->interleave(y.data(), cb.data(), cr.data(), actual.data(), groups);
    ASSERT_EQ(actual, expected) << "groups " << groups;
    // The comparison above includes the tail, so this check also shows that the portable kernel
    // left its own tail alone.
    ExpectTailUntouched(actual, groups);
  }
}

TEST_P(OutputRowKernelsAgree, Adjust) {
  for (int run = 0; run < 400; ++run) {
    const int groups = groupCount_(rng_);
    const auto n = static_cast<size_t>(groups);
    const ColourAdjust adjust = RandomAdjust();
    const auto y = Bytes(n * 8), cb = Bytes(n * 4), cr = Bytes(n * 4);
    auto expected = Output(groups), actual = Output(groups);
    portable_.adjust(y.data(), cb.data(), cr.data(), expected.data(), groups, adjust);
    GetParam()->adjust(y.data(), cb.data(), cr.data(), actual.data(), groups, adjust);
    ASSERT_EQ(actual, expected) << "groups " << groups;
    ExpectTailUntouched(actual, groups);
  }
}

TEST_P(OutputRowKernelsAgree, Comb) {
  for (int run = 0; run < 600; ++run) {
    const int groups = groupCount_(rng_);
    const auto n = static_cast<size_t>(groups);
    const ColourAdjust adjust = RandomAdjust();
    // Even runs adjust colours and odd runs pass null, which asks for combing without adjustment.
    const ColourAdjust* adjustment = run % 2 == 0 ? &adjust : nullptr;
    const auto above = Bytes(n * 8), cur = Bytes(n * 8), below = Bytes(n * 8);
    const auto cb = Bytes(n * 4), cr = Bytes(n * 4);
    auto expected = Output(groups), actual = Output(groups);
    portable_.comb(above.data(), cur.data(), below.data(), cb.data(), cr.data(), expected.data(),
                   groups, adjustment);
    GetParam()->comb(above.data(), cur.data(), below.data(), cb.data(), cr.data(), actual.data(),
                     groups, adjustment);
    ASSERT_EQ(actual, expected) << "groups " << groups << (adjustment ? " adjusted" : "");
    ExpectTailUntouched(actual, groups);
  }
}

INSTANTIATE_TEST_SUITE_P(Simd, OutputRowKernelsAgree, ::testing::ValuesIn(testing::SimdVariants()),
                         testing::KernelName);
// On a machine without SIMD kernels the list above is empty, which GoogleTest would otherwise
// report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OutputRowKernelsAgree);

}  // namespace
}  // namespace kovalmo
