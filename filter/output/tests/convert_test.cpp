/*
 * Runs ConvertPicture over small synthetic pictures and checks the YUY2 bytes it leaves in a
 * buffer. Each parameterized test repeats for the portable kernels and for the SIMD kernels on
 * offer. Run fills the buffer with a marker before converting, so tests can tell converted pixels
 * from untouched ones, and At reads a pixel back with the chroma of its pair. The tests cover the
 * choice of path, group sizes, cropping to geometry and buffer, colour adjustment and the combing
 * filter.
 */
#include "filter/output/convert.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filter/output/tests/kernel_variants.h"
#include "filter/output/tests/test_picture.h"

namespace kovalmo {
namespace {

using testing::Chroma;
using testing::FillLumaRow;
using testing::Luma;
using testing::MakePicture;

// Marks output bytes that were not converted. A converted byte can have this value by chance, so
// checks that expect a written pixel need content that avoids it.
constexpr uint8_t kUnwritten = 0xEE;
// Room for 576 rows of 720 pixels at two bytes each. That is more than the initial geometry's 480
// rows, so a test can look at what lies below them.
constexpr size_t kPinBufferBytes = 720 * 576 * 2;

// Components are int so that a failed comparison prints numbers; uint8_t would be streamed as
// characters.
struct Yuv {
  int y, cb, cr;
  bool operator==(const Yuv&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Yuv& p) {
  return os << "Y " << p.y << " Cb " << p.cb << " Cr " << p.cr;
}

// Runs every case on each row-kernel variant.
class OutputConvert : public ::testing::TestWithParam<const RowKernels*> {
 protected:
  const RowKernels& kernels() const { return *GetParam(); }

  // Refills the whole buffer, so nothing from an earlier run survives. A test that needs another
  // geometry sets geometry_ before the call, because At and RowUnwritten use the same stride.
  ConversionResult Run(const DecodedPicture& picture, const ColourAdjust& adjust = {},
                       size_t bufferBytes = kPinBufferBytes) {
    out_.assign(bufferBytes, kUnwritten);
    return ConvertPicture(out_, geometry_, picture, adjust, kernels());
  }

  // Pixel x of output row `row`, with the chroma of its pair.
  Yuv At(int x, int row) const {
    // Two pixels share four bytes: Y, Cb, Y, Cr. Pixel 39 is in pair 19, which starts 76 bytes
    // into the row, and its luma is at byte 78.
    const size_t base =
        static_cast<size_t>(row) * geometry_.RowStride() + static_cast<size_t>(x / 2) * 4;
    return {out_[base + static_cast<size_t>(x % 2) * 2], out_[base + 1], out_[base + 3]};
  }

  bool RowUnwritten(int row) const {
    const size_t base = static_cast<size_t>(row) * geometry_.RowStride();
    for (size_t i = 0; i < geometry_.RowStride(); ++i) {
      if (out_[base + i] != kUnwritten) return false;
    }
    return true;
  }

  // What the plain interleave makes of pixel (x, row) of `p`.
  static Yuv Source(DecodedPicture& p, int x, int row) {
    // Chroma has half the luma resolution both ways, so both coordinates are halved for planes 1
    // and 2.
    return {Luma(p, x, row), Chroma(p, 1, x / 2, row / 2), Chroma(p, 2, x / 2, row / 2)};
  }

  OutputGeometry geometry_;
  std::vector<uint8_t> out_;
};

// Distinct values everywhere, so that any mix-up of rows or planes shows.
DecodedPicture Patterned(int width, int height) {
  DecodedPicture p = MakePicture(width, height);
  for (int row = 0; row < height; ++row) {
    // The value wraps at 256. Steps of 7 across and 13 down still make neighbouring pixels differ,
    // and the chroma planes use other steps and offsets.
    for (int x = 0; x < width; ++x) Luma(p, x, row) = static_cast<uint8_t>(x * 7 + row * 13);
  }
  for (int row = 0; row < height / 2; ++row) {
    for (int x = 0; x < width / 2; ++x) {
      Chroma(p, 1, x, row) = static_cast<uint8_t>(x * 5 + row * 3 + 1);
      Chroma(p, 2, x, row) = static_cast<uint8_t>(x * 11 + row * 17 + 2);
    }
  }
  return p;
}

// One field DCT block is enough to select deinterlacing, even for a frame flagged progressive.
// With none, the flag decides.
TEST(OutputConvertPath, ChosenByFieldDctCountThenProgressiveFrame) {
  struct Case {
    int fieldDctCount;
    bool progressiveFrame;
    ConversionPath path;
  };
  for (const Case c :
       {Case{0, true, ConversionPath::kProgressive}, Case{1, true, ConversionPath::kDeinterlaced},
        Case{0, false, ConversionPath::kDeinterlaced},
        Case{40, false, ConversionPath::kDeinterlaced}}) {
    DecodedPicture p;
    p.fieldDctCount = c.fieldDctCount;
    p.progressiveFrame = c.progressiveFrame;
    EXPECT_EQ(ChooseConversionPath(p), c.path) << c.fieldDctCount << " " << c.progressiveFrame;
  }
}

TEST_P(OutputConvert, NeutralControlsGiveThePureInterleave) {
  DecodedPicture p = Patterned(64, 32);
  const ConversionResult r = Run(p);
  EXPECT_EQ(r.path, ConversionPath::kProgressive);
  EXPECT_EQ(r.rows, 32);
  for (int row = 0; row < 32; ++row) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(At(x, row), Source(p, x, row)) << x << "," << row;
    // Column 64 is the first to the right of the picture, yet still inside the 720-pixel output
    // row.
    EXPECT_EQ(At(64, row).y, kUnwritten);
  }
  EXPECT_TRUE(RowUnwritten(32));
}

// Chroma row k serves output rows 2k and 2k + 1, and luma column 6 uses chroma column 3. The
// combing filter replaces luma, so this holds for filtered rows too.
TEST_P(OutputConvert, ChromaRowServesTwoOutputRowsOnBothPaths) {
  for (const bool progressive : {true, false}) {
    DecodedPicture p = Patterned(32, 16);
    p.progressiveFrame = progressive;
    Run(p);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(At(6, 2 * k + 1).cb, Chroma(p, 1, 3, k));
      EXPECT_EQ(At(6, 2 * k).cr, Chroma(p, 2, 3, k));
      EXPECT_EQ(At(6, 2 * k + 1).cr, Chroma(p, 2, 3, k));
    }
  }
}

TEST_P(OutputConvert, GroupSizeDecidesTheUnwrittenColumns) {
  DecodedPicture p = Patterned(64, 16);
  geometry_ = {40, 16};
  // 40 columns: two groups of 16 without adjustment, five of 8 with it.
  EXPECT_EQ(Run(p).columns, 40);
  EXPECT_EQ(At(31, 5), Source(p, 31, 5));
  EXPECT_EQ(At(32, 5).y, kUnwritten);
  EXPECT_EQ(At(39, 5).y, kUnwritten);

  // Moving Cb by 1 is enough to switch to the adjusting kernel and leaves luma as it was, so luma
  // can be compared with the source.
  Run(p, MakeColourAdjust({128, 128, 129, 128}));
  EXPECT_EQ(At(39, 5).y, Luma(p, 39, 5));
}

// Row 2 is combed in groups of 8 and reaches column 39. Rows 0, 1 and 3 take the plain interleave,
// whose two groups of 16 end at column 31.
TEST_P(OutputConvert, CombedRowsGoInGroupsOfEightEvenWithoutAdjustment) {
  DecodedPicture p = Patterned(64, 16);
  p.progressiveFrame = false;
  geometry_ = {40, 16};
  Run(p);
  EXPECT_EQ(At(39, 0).y, kUnwritten);
  EXPECT_EQ(At(39, 1).y, kUnwritten);
  EXPECT_NE(At(39, 2).y, kUnwritten);
  EXPECT_EQ(At(39, 3).y, kUnwritten);
}

TEST_P(OutputConvert, DeinterlacingTouchesOnlyEvenRowsFromTwoOn) {
  // Random content: rows 0, 1 and every odd row must equal the progressive
  // conversion byte for byte, with and without colour adjustment.
  DecodedPicture p = MakePicture(96, 64);
  std::mt19937 rng(7);
  for (auto& b : p.storage) b = static_cast<uint8_t>(rng());
  for (const ColourAdjust& adjust : {ColourAdjust{}, MakeColourAdjust({150, 90, 128, 100})}) {
    p.progressiveFrame = true;
    Run(p, adjust);
    // A copy is needed because the next Run overwrites out_.
    const std::vector<uint8_t> plain = out_;
    p.progressiveFrame = false;
    Run(p, adjust);
    const size_t stride = geometry_.RowStride();
    const auto row = [&](const std::vector<uint8_t>& v, size_t r) {
      return std::vector<uint8_t>(v.begin() + static_cast<ptrdiff_t>(r * stride),
                                  v.begin() + static_cast<ptrdiff_t>((r + 1) * stride));
    };
    int filteredRows = 0;
    for (size_t r = 0; r < 64; ++r) {
      if (r < 2 || r % 2 == 1) {
        ASSERT_EQ(row(out_, r), row(plain, r)) << "row " << r;
      } else if (row(out_, r) != row(plain, r)) {
        ++filteredRows;
      }
    }
    // Even rows 2 to 62 make 31. Requiring a difference in all of them shows that the filter ran
    // on each one, which the equality checks above could not.
    EXPECT_EQ(filteredRows, 31);
  }
}

// Luma above 128 moves by the delta away from mid grey, and 128 itself counts as the lower side:
// at contrast 200, 129 + 72 = 201 but 128 - 72 = 56. Below neutral the directions swap, so at
// contrast 100, 200 becomes 172 and 100 becomes 128. Results saturate at 0 and 255.
TEST_P(OutputConvert, ContrastSpreadsLumaAroundMidGrey) {
  struct Case {
    int32_t contrast;
    uint8_t in, out;
  };
  for (const Case c : {Case{200, 129, 201}, Case{200, 128, 56}, Case{200, 250, 255},
                       Case{200, 10, 0}, Case{100, 200, 172}, Case{100, 100, 128}}) {
    DecodedPicture p = MakePicture(16, 16, c.in, 90, 160);
    Run(p, MakeColourAdjust({128, c.contrast, 128, 128}));
    EXPECT_EQ(At(5, 3), (Yuv{c.out, 90, 160}))
        << "contrast " << c.contrast << " luma " << int(c.in);
  }
}

// The shift is 138 - 128 = 10, and 250 + 10 saturates at 255 instead of wrapping to 4.
TEST_P(OutputConvert, CbShiftRaisesOnlyCb) {
  for (const auto& [cb, shifted] : {std::pair{100, 110}, std::pair{250, 255}}) {
    DecodedPicture p = MakePicture(16, 16, 77, static_cast<uint8_t>(cb), 33);
    Run(p, MakeColourAdjust({128, 128, 138, 128}));
    EXPECT_EQ(At(9, 9), (Yuv{77, shifted, 33}));
  }
}

TEST_P(OutputConvert, BrightnessAndCrShiftSaturateBothWays) {
  DecodedPicture p = MakePicture(16, 16, 20, 128, 240);
  // Brightness is lowered by 30, taking luma 20 to 0, and Cr is raised by 30, taking 240 to 255.
  Run(p, MakeColourAdjust({98, 128, 128, 158}));
  EXPECT_EQ(At(0, 0), (Yuv{0, 128, 255}));
}

TEST_P(OutputConvert, ProgressivePictureIsCutToTheOutputGeometry) {
  // 720 x 576 with the initial 720 x 480 geometry: 480 rows.
  DecodedPicture p = Patterned(720, 576);
  const ConversionResult r = Run(p);
  EXPECT_EQ(r.path, ConversionPath::kProgressive);
  EXPECT_EQ(r.rows, 480);
  EXPECT_EQ(At(719, 479), Source(p, 719, 479));
  EXPECT_TRUE(RowUnwritten(480));

  geometry_ = {352, 288};
  EXPECT_EQ(Run(p).columns, 352);
  EXPECT_EQ(At(351, 287), Source(p, 351, 287));
  // Rows are now 704 bytes apart, so this is the first byte after row 287.
  EXPECT_EQ(out_[288 * 704], kUnwritten);
}

// The geometry still says 480 rows, but the deinterlacing path goes by the picture's height and
// the room in the buffer. Row 575 is odd, hence unfiltered and comparable with the source.
TEST_P(OutputConvert, InterlacedPictureFillsAllItsRows) {
  DecodedPicture p = Patterned(720, 576);
  p.progressiveFrame = false;
  const ConversionResult r = Run(p);
  EXPECT_EQ(r.path, ConversionPath::kDeinterlaced);
  EXPECT_EQ(r.rows, 576);
  EXPECT_EQ(At(719, 575), Source(p, 719, 575));
}

TEST_P(OutputConvert, WiderOutputRowsUseTheirOwnStride) {
  DecodedPicture p = Patterned(720, 64);
  geometry_ = {768, 576};
  for (const bool progressive : {true, false}) {
    p.progressiveFrame = progressive;
    Run(p);
    // Odd rows are checked because they come out the same on both paths.
    EXPECT_EQ(At(0, 1), Source(p, 0, 1));
    EXPECT_EQ(At(719, 63), Source(p, 719, 63));
    EXPECT_EQ(At(720, 1).y, kUnwritten);
  }
}

TEST_P(OutputConvert, DeinterlacingNeverWritesPastTheBuffer) {
  DecodedPicture p = Patterned(720, 576);
  // A nonzero count selects deinterlacing without touching the progressive flag.
  p.fieldDctCount = 3;
  // A buffer of 480 rows: the rows that do not fit are not converted.
  const ConversionResult r = Run(p, {}, 720 * 480 * 2);
  EXPECT_EQ(r.rows, 480);
  EXPECT_EQ(At(719, 479), Source(p, 719, 479));

  // A picture wider than the output rows is cut to them.
  DecodedPicture wide = Patterned(768, 32);
  wide.progressiveFrame = false;
  const ConversionResult cut = Run(wide, {}, 720 * 32 * 2);
  EXPECT_EQ(cut.columns, 720);
  EXPECT_EQ(cut.rows, 32);
  EXPECT_EQ(At(0, 1), Source(wide, 0, 1));
  EXPECT_EQ(At(719, 31), Source(wide, 719, 31));

  // One output row takes 1440 bytes, so 1000 bytes hold no whole row and must stay untouched.
  EXPECT_EQ(Run(p, {}, 1000).rows, 0);
  EXPECT_EQ(out_, std::vector<uint8_t>(1000, kUnwritten));
}

// The filter halves the three luma values and multiplies the distances of the current one from its
// neighbours. Here (50 - 100) * (50 - 100) = 2500 exceeds the allowance of 0 for equal neighbours,
// so the pixel becomes 50 + 50.
TEST_P(OutputConvert, CombFilterReplacesPairsOutsideTheirNeighbours) {
  // Even rows 200, odd rows 100: every even row from 2 on becomes 100.
  DecodedPicture p = MakePicture(32, 16);
  p.progressiveFrame = false;
  for (int row = 0; row < 16; ++row) FillLumaRow(p, row, row % 2 == 0 ? 200 : 100);
  Run(p);
  EXPECT_EQ(At(0, 0).y, 200);
  EXPECT_EQ(At(31, 1).y, 100);
  for (int row = 2; row < 16; row += 2) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(x, row).y, 100) << x << "," << row;
    EXPECT_EQ(At(0, row + 1).y, 100);
  }
}

TEST_P(OutputConvert, CombFilterKeepsPixelsWithinTheirNeighbours) {
  DecodedPicture p = MakePicture(32, 16);
  p.progressiveFrame = false;
  for (int row = 0; row < 16; ++row) FillLumaRow(p, row, row % 2 == 0 ? 120 : 100);
  // Each even row from 2 on now has 100 on one side and 140 on the other. A value of 120 lies
  // between them, so the product of distances is negative and the pixel stays.
  for (int row = 3; row < 16; row += 4) FillLumaRow(p, row, 140);
  Run(p);
  for (int row = 0; row < 16; ++row) ASSERT_EQ(At(5, row).y, Luma(p, 5, row)) << row;
}

TEST_P(OutputConvert, CombFilterDecidesOnTheEvenPixelOfEachPair) {
  DecodedPicture p = MakePicture(32, 16);
  p.fieldDctCount = 1;
  // Pair (0, 1): the even pixel lies outside, so both are replaced.
  // Pair (2, 3): only the odd pixel lies outside, so both are kept.
  const uint8_t above[4] = {100, 10, 100, 100};
  const uint8_t cur[4] = {200, 90, 100, 200};
  const uint8_t below[4] = {100, 31, 100, 100};
  for (int x = 0; x < 4; ++x) {
    Luma(p, x, 3) = above[x];
    Luma(p, x, 4) = cur[x];
    Luma(p, x, 5) = below[x];
  }
  Run(p);
  EXPECT_EQ(At(0, 4).y, 100);
  // Neighbours are halved before they are added: 10 / 2 = 5 and 31 / 2 = 15.
  EXPECT_EQ(At(1, 4).y, 5 + 15);
  EXPECT_EQ(At(2, 4).y, 100);
  EXPECT_EQ(At(3, 4).y, 200);
}

TEST_P(OutputConvert, CombFilterAllowsForDistantNeighbours) {
  // above 0, below 180: a = 0, b = 90, t = (8100 / 4096) * 2048 = 2048.
  // cur 220 (c = 110): s = 2200 > t, replaced by 0 + 90.
  // cur 210 (c = 105): s = 1575, outside its neighbours but within the allowance.
  DecodedPicture p = MakePicture(16, 16);
  p.progressiveFrame = false;
  // Row 4 holds 90 between 180 and 0, so it is kept as it is. Row 2 gets the same 90 by
  // replacement. The division by 4096 in the allowance is an integer one: 8100 / 4096 = 1.
  const uint8_t rows[8] = {128, 0, 220, 180, 90, 0, 210, 180};
  for (int row = 0; row < 8; ++row) FillLumaRow(p, row, rows[row]);
  Run(p);
  EXPECT_EQ(At(0, 2).y, 90);
  EXPECT_EQ(At(1, 2).y, 90);
  EXPECT_EQ(At(0, 4).y, 90);
  EXPECT_EQ(At(0, 6).y, 210);
}

TEST_P(OutputConvert, AdjustedCombedRowsGetTheColourAdjustmentToo) {
  DecodedPicture p = MakePicture(16, 16, 200, 128, 128);
  p.progressiveFrame = false;
  for (int row = 1; row < 16; row += 2) FillLumaRow(p, row, 100);
  Run(p, MakeColourAdjust({138, 128, 128, 128}));
  // Row 0 is outside the filter's reach, so its 200 is brightened and nothing else.
  EXPECT_EQ(At(4, 0).y, 210);
  EXPECT_EQ(At(4, 1).y, 110);
  EXPECT_EQ(At(4, 2).y, 110);  // filtered to 100, then brightened
}

INSTANTIATE_TEST_SUITE_P(Kernels, OutputConvert, ::testing::ValuesIn(testing::AllVariants()),
                         testing::KernelName);

}  // namespace
}  // namespace kovalmo
