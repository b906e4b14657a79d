// Drawing subpicture units into YUY2 pictures.
#include <gtest/gtest.h>

#include <vector>

#include "filter/subpicture/overlay.h"
#include "spu_builder.h"

namespace kovalmo {
namespace {

using test::Bytes;

constexpr int kStride = 64;
constexpr int kRows = 16;
constexpr uint8_t kOld = 0x07;
constexpr uint64_t kPts90k = 90'000;
constexpr int64_t kPts = 10'000'000;

using Line = std::vector<std::pair<int, int>>;  // (length, value) runs

// A unit at (x, y) with the given lines, shown from its time on with
// colours e2=3, e1=2, p=1, b=0 and the given contrasts. A single line is
// repeated: an area needs a line on each field.
Bytes UnitSpu(int x, int y, int width, std::vector<Line> lines, Bytes contrast, Bytes start = {0x01}) {
  if (lines.size() == 1) lines.push_back(lines.front());
  test::RleWriter fields[2];
  for (size_t i = 0; i < lines.size(); ++i) {
    for (const auto& [length, value] : lines[i]) fields[i % 2].Run(length, value);
    fields[i % 2].EndLine();
  }
  Bytes pixels = fields[0].bytes();
  const int bottom = 4 + static_cast<int>(pixels.size());
  pixels.insert(pixels.end(), fields[1].bytes().begin(), fields[1].bytes().end());
  const int height = static_cast<int>(lines.size());
  return test::BuildSpu(pixels, {{0, test::Cat({test::SetArea(x, x + width - 1, y, y + height - 1),
                                                test::SetPixelAddresses(4, bottom), test::SetColour(3, 2, 1, 0),
                                                contrast, start})}});
}

// Palette entry i is Y 0x10 + 16 i, U 0x20 + i, V 0x60 + i.
PaletteEntry Entry(int i) {
  return {static_cast<uint8_t>(0x10 + 16 * i), static_cast<uint8_t>(0x20 + i), static_cast<uint8_t>(0x60 + i)};
}

class Overlay : public ::testing::Test {
 protected:
  Overlay() : buffer_(kStride * 2 * kRows, kOld) {
    Palette16 palette;
    for (int i = 0; i < 16; ++i) palette[static_cast<size_t>(i)] = Entry(i);
    units_.SetPalette(palette);
    units_.SetCompositing(true);
  }
  void Load(const Bytes& spu, uint64_t pts90k = kPts90k) {
    const auto packs = test::PackSpu(spu, pts90k);
    for (size_t i = 0; i < packs.size(); ++i)
      units_.Receive(packs[i], i == 0 ? std::optional<int64_t>(test::Ticks90kTo100ns(pts90k)) : std::nullopt);
  }
  void Draw(int64_t t = kPts) { DrawSubpictures(units_, {buffer_, kStride, kRows}, t); }
  // The YUY2 bytes of pixels [x, x + n) of row y.
  Bytes Pixels(int x, int y, int n) const {
    const auto at = buffer_.begin() + (y * kStride + x) * 2;
    return Bytes(at, at + 2 * n);
  }
  bool Untouched() const {
    return std::all_of(buffer_.begin(), buffer_.end(), [](uint8_t b) { return b == kOld; });
  }

  SubpictureDoubleBuffer units_;
  std::vector<uint8_t> buffer_;
};

TEST_F(Overlay, ContrastZeroKeepsFifteenWritesEightAverages) {
  // Pattern contrast 15, emphasis 1 contrast 8, background 0; 4 pixels each.
  Load(UnitSpu(10, 2, 12, {{{4, kPattern}, {4, kEmphasis1}, {4, kBackground}}}, test::SetContrast(0, 8, 15, 0)));
  Draw();
  const PaletteEntry p = Entry(1), e = Entry(2);
  EXPECT_EQ(Pixels(10, 2, 4), (Bytes{p.y, p.v, p.y, p.u, p.y, p.v, p.y, p.u}));
  const auto mean = [](uint8_t a) { return static_cast<uint8_t>((a + kOld) / 2); };
  EXPECT_EQ(Pixels(14, 2, 4),
            (Bytes{mean(e.y), mean(e.v), mean(e.y), mean(e.u), mean(e.y), mean(e.v), mean(e.y), mean(e.u)}));
  EXPECT_EQ(Pixels(18, 2, 4), Bytes(8, kOld));
  EXPECT_EQ(Pixels(9, 2, 1), Bytes(2, kOld));
}

TEST_F(Overlay, BlendRoundsDown) {
  // Contrast 3: (Y × 3 + old × 13) / 16.
  Load(UnitSpu(0, 0, 2, {{{2, kPattern}}}, test::SetContrast(0, 0, 3, 0)));
  Draw();
  const PaletteEntry p = Entry(1);
  const auto blend = [](uint8_t a) { return static_cast<uint8_t>((a * 3 + kOld * 13) / 16); };
  EXPECT_EQ(Pixels(0, 0, 2), (Bytes{blend(p.y), blend(p.v), blend(p.y), blend(p.u)}));
}

TEST_F(Overlay, OddColumnsSwapTheChromaOrderAndVAlwaysLandsOnCb) {
  for (const int x : {10, 11}) {
    std::fill(buffer_.begin(), buffer_.end(), kOld);
    units_.ClearAll();
    Load(UnitSpu(x, 0, 3, {{{3, kEmphasis2}}}, test::SetContrast(15, 0, 0, 0)), kPts90k + static_cast<uint64_t>(x));
    Draw(kPts * 2);
    const PaletteEntry c = Entry(3);
    // Three pixels: a pair and an odd last pixel written as Y and one chroma byte.
    const Bytes expected = x % 2 == 0 ? Bytes{c.y, c.v, c.y, c.u, c.y, c.v} : Bytes{c.y, c.u, c.y, c.v, c.y, c.u};
    EXPECT_EQ(Pixels(x, 0, 3), expected) << x;
    EXPECT_EQ(Pixels(x + 3, 0, 1), Bytes(2, kOld)) << x;
    // Cb is the byte after an even pixel's Y.
    const int cb = x % 2 == 0 ? 1 : 3;
    EXPECT_EQ(Pixels(x, 0, 3)[static_cast<size_t>(cb)], c.v) << x;
  }
}

TEST_F(Overlay, HighlightSplitsRunsAtItsColumns) {
  // Row 0: one run of 20 crossing the highlight at area column 10; row 1:
  // a run that starts there. Highlight columns 10..14 of rows 0..1.
  Load(UnitSpu(20, 4, 20, {{{20, kPattern}}, {{10, kPattern}, {10, kPattern}}, {{20, kPattern}}},
               test::SetContrast(0, 0, 15, 0)));
  HighlightRecord hli;
  hli.HLISS = 1;
  hli.StartPTM = static_cast<uint32_t>(kPts90k);
  hli.EndPTM = kNoPtmLimit;
  hli.StartX = 30;
  hli.StopX = 34;
  hli.StartY = 4;
  hli.StopY = 5;
  hli.ColCon = {0x00, 0x90, 0x00, 0xF0};  // pattern: colour 9, contrast 15
  units_.SetHighlight(hli);
  Draw();
  const PaletteEntry normal = Entry(1), lit = Entry(9);
  for (int row = 4; row <= 6; ++row)
    for (int col = 20; col < 40; ++col) {
      const bool inside = row <= 5 && col >= 30 && col <= 34;
      EXPECT_EQ(Pixels(col, row, 1)[0], (inside ? lit : normal).y) << row << "," << col;
    }
}

TEST_F(Overlay, OutsideTheHighlightTimeTheWholeUnitIsHidden) {
  Load(UnitSpu(0, 0, 4, {{{4, kPattern}}}, test::SetContrast(0, 0, 15, 0)));
  HighlightRecord hli;
  hli.HLISS = 1;
  hli.StartPTM = static_cast<uint32_t>(kPts90k);
  hli.EndPTM = static_cast<uint32_t>(kPts90k * 3);
  units_.SetHighlight(hli);
  // Later highlight for the same unit: starts at 2 s.
  units_.Unit(1).Hli.StartPTM = static_cast<uint32_t>(kPts90k * 2);
  Draw(kPts);
  EXPECT_TRUE(Untouched());
  Draw(kPts * 3 + 1);
  EXPECT_TRUE(Untouched());
  Draw(kPts * 2);
  EXPECT_FALSE(Untouched());
}

TEST_F(Overlay, CompositingOffHidesUnitsUnlessHighlightedOrForced) {
  units_.SetCompositing(false);
  Load(UnitSpu(0, 0, 4, {{{4, kPattern}}}, test::SetContrast(0, 0, 15, 0)));
  Draw();
  EXPECT_TRUE(units_.Unit(1).DisplayOn);
  EXPECT_TRUE(Untouched());

  HighlightRecord hli;
  hli.HLISS = 1;
  hli.StartPTM = static_cast<uint32_t>(kPts90k);
  hli.EndPTM = kNoPtmLimit;
  units_.SetHighlight(hli);
  Draw();
  EXPECT_EQ(Pixels(0, 0, 1)[0], kOld);  // the highlight box: column 0 of row 0, contrast 0
  EXPECT_EQ(Pixels(2, 0, 1)[0], Entry(1).y);

  // A unit started by a forced-start command shows with compositing off.
  std::fill(buffer_.begin(), buffer_.end(), kOld);
  units_.ClearAll();
  Load(UnitSpu(0, 0, 4, {{{4, kPattern}}}, test::SetContrast(0, 0, 15, 0), {0x00}), kPts90k * 2);
  Draw(kPts * 2);
  EXPECT_EQ(Pixels(0, 0, 1)[0], Entry(1).y);
}

TEST_F(Overlay, ANewUnitShowingClearsTheOlderOne) {
  Load(UnitSpu(0, 0, 4, {{{4, kPattern}}}, test::SetContrast(0, 0, 15, 0)), kPts90k);
  Draw(kPts);
  EXPECT_EQ(Pixels(0, 0, 1)[0], Entry(1).y);
  Load(UnitSpu(8, 1, 4, {{{4, kEmphasis1}}}, test::SetContrast(0, 15, 0, 0)), kPts90k * 2);
  std::fill(buffer_.begin(), buffer_.end(), kOld);
  Draw(kPts * 2 - 1);  // the new unit is not due yet: the old one still shows
  EXPECT_EQ(Pixels(0, 0, 1)[0], Entry(1).y);
  std::fill(buffer_.begin(), buffer_.end(), kOld);
  Draw(kPts * 2);
  EXPECT_EQ(units_.Unit(1).State, UnitState::Empty);
  EXPECT_EQ(Pixels(0, 0, 4), Bytes(8, kOld));
  EXPECT_EQ(Pixels(8, 1, 1)[0], Entry(2).y);
}

TEST_F(Overlay, DrawsOnlyWhatFitsThePicture) {
  // 40 pixels from column 40 of a 64-pixel row, 4 rows from row 14 of 16.
  Load(UnitSpu(40, 14, 40, std::vector<Line>(4, Line{{40, kPattern}}), test::SetContrast(0, 0, 15, 0)));
  Draw();
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kStride; ++col) {
      const bool drawn = row >= 14 && col >= 40;
      EXPECT_EQ(Pixels(col, row, 1)[0], drawn ? Entry(1).y : kOld) << row << "," << col;
    }
  // A buffer shorter than the rows it claims: only whole rows inside it.
  std::vector<uint8_t> shortBuffer(kStride * 2 * 15 - 1, kOld);
  units_.Unit(1).State = UnitState::Parsed;
  DrawSubpictures(units_, {shortBuffer, kStride, kRows}, kPts);
  EXPECT_TRUE(std::all_of(shortBuffer.begin(), shortBuffer.end(), [](uint8_t b) { return b == kOld; }));
}

}  // namespace
}  // namespace kovalmo
