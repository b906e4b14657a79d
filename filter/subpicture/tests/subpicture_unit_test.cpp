// Assembly of subpicture units from packs, unit choice by time, header and
// control sequences, highlight records.
#include <gtest/gtest.h>

#include "filter/subpicture/subpicture_double_buffer.h"
#include "filter/subpicture/subpicture_pack.h"
#include "spu_builder.h"

namespace kovalmo {
namespace {

using test::Bytes;
using test::Pack;

// The same moment as kPts, which counts in units of 100 ns; the two must be changed together.
constexpr uint64_t kPts90k = 90'000 * 3;  // 3 s
constexpr int64_t kPts = 30'000'000;

// A 10 x 4 area at (100, 200): every line one run of 3 pattern pixels and
// the rest emphasis 1.
Bytes SmallPixels(int* bottomOffset) {
  // Each field gets two lines. A line is one nibble for the run and four for the fill, padded to 3
  // bytes, so a field takes 6 bytes and the bottom one starts at 4 + 6 = 10.
  test::RleWriter top, bottom;
  for (test::RleWriter* w : {&top, &bottom})
    for (int line = 0; line < 2; ++line) {
      w->Run(3, kPattern);
      w->FillLine(kEmphasis1);
      w->EndLine();
    }
  Bytes pixels = top.bytes();
  *bottomOffset = 4 + static_cast<int>(pixels.size());
  pixels.insert(pixels.end(), bottom.bytes().begin(), bottom.bytes().end());
  return pixels;
}

// The first sequence also sets the area and the pixel data addresses.
Bytes SmallSpu(std::vector<test::Sequence> sequences) {
  int bottom = 0;
  const Bytes pixels = SmallPixels(&bottom);
  const Bytes layout = test::Cat({test::SetArea(100, 109, 200, 203), test::SetPixelAddresses(4, bottom)});
  // The layout goes in front of the caller's commands, so the area and addresses are set before
  // the display starts. At least one sequence must be given.
  sequences.front().commands.insert(sequences.front().commands.begin(), layout.begin(), layout.end());
  return test::BuildSpu(pixels, sequences);
}

// Hands over the packs in order with the time on the first only, so the later ones must join the
// unit that the first one opened.
void Feed(SubpictureDoubleBuffer& units, const std::vector<Pack>& packs, int64_t pts) {
  for (size_t i = 0; i < packs.size(); ++i)
    units.Receive(packs[i], i == 0 ? std::optional<int64_t>(pts) : std::nullopt);
}

TEST(SubpicturePack, FindsTheUnitBytesOfSubstream0x20Only) {
  const Bytes payload(100, 0xAB);
  const Pack plain = test::MakePack(payload, kPts90k);
  auto found = SubpicturePayload(plain);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 100u);
  // Pack header 14, fixed PES header 9, time stamp 5 and the substream number 1.
  EXPECT_EQ(found->data(), plain.data() + 14 + 9 + 5 + 1);

  const Pack stuffed = test::MakePack(payload, std::nullopt, 0x20, 3);
  found = SubpicturePayload(stuffed);
  ASSERT_TRUE(found);
  // Three stuffing bytes move the packet from 14 to 17, and without a time stamp only the nine
  // fixed bytes and the substream number precede the data.
  EXPECT_EQ(found->data(), stuffed.data() + 17 + 9 + 1);

  // A system header between pack header and PES packet is skipped.
  Pack withSystem{};
  const Pack inner = test::MakePack(payload);
  std::copy(inner.begin(), inner.begin() + 14, withSystem.begin());
  // Its length field of 6 counts the bytes after the first six, so the header takes 12 bytes and
  // the PES packet moves from 14 to 26.
  const uint8_t system[] = {0, 0, 1, 0xBB, 0, 6, 1, 2, 3, 4, 5, 6};
  std::copy(std::begin(system), std::end(system), withSystem.begin() + 14);
  // The copy stops 12 bytes early so that the shifted packet stays within the pack; only zero
  // bytes behind the payload are lost.
  std::copy(inner.begin() + 14, inner.end() - 12, withSystem.begin() + 26);
  found = SubpicturePayload(withSystem);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 100u);

  EXPECT_FALSE(SubpicturePayload(test::MakePack(payload, kPts90k, 0x21)));
  Pack video = plain;
  // Byte 17 is the stream number of the packet that starts at 14.
  video[17] = 0xE0;
  EXPECT_FALSE(SubpicturePayload(video));
  Pack noPack = plain;
  noPack[3] = 0xBB;
  EXPECT_FALSE(SubpicturePayload(noPack));
  EXPECT_FALSE(SubpicturePayload(std::span<const uint8_t>(plain).first(2047)));
  // A packet length that points past the pack is not believed.
  Pack tooLong = plain;
  // Bytes 18 and 19 are the packet length; 0x0800 claims 2048 bytes behind an offset of 20.
  tooLong[18] = 0x08;
  tooLong[19] = 0x00;
  EXPECT_FALSE(SubpicturePayload(tooLong));
}

TEST(SubpictureDoubleBuffer, AssemblesAUnitFromThreePacksWithOneTimeStamp) {
  test::RleWriter top;
  for (int i = 0; i < 5000; ++i) top.Run(1 + i % 3, i % 4);  // 2,500 bytes of codes
  // 4 header bytes, 2500 of codes and a 6-byte sequence make 2510, which chunks of 1200 split into
  // 1200, 1200 and 110.
  const Bytes spu = test::BuildSpu(top.bytes(), {{0, {0x01}}});
  ASSERT_GT(spu.size(), 2 * 1200u);
  const auto packs = test::PackSpu(spu, kPts90k, 1200);
  ASSERT_EQ(packs.size(), 3u);

  SubpictureDoubleBuffer units;
  Feed(units, packs, kPts);
  CSubpictureUnit& unit = units.Unit(1);  // both start at time 0: unit 1 is taken
  EXPECT_EQ(unit.State, UnitState::Parsed);
  EXPECT_EQ(unit.Length, spu.size());
  EXPECT_EQ(unit.Pts, kPts);
  EXPECT_TRUE(std::equal(spu.begin(), spu.end(), unit.Data.begin()));
  EXPECT_EQ(units.Unit(0).State, UnitState::Empty);
}

TEST(SubpictureDoubleBuffer, DiscardsAUnitLargerThanItsOwnSize) {
  Bytes spu = SmallSpu({{0, {0x01}}});
  // The unit is 34 bytes long, so lowering the low byte needs no borrow; the declared size becomes
  // 33 and the one pack brings more than that.
  spu[1] = static_cast<uint8_t>(spu[1] - 1);  // SPDSZ one byte short
  SubpictureDoubleBuffer units;
  Feed(units, test::PackSpu(spu, kPts90k), kPts);
  EXPECT_EQ(units.Unit(1).State, UnitState::Empty);
  EXPECT_EQ(units.Unit(1).Length, 0u);
}

TEST(SubpictureDoubleBuffer, DiscardsAUnitPastTheBufferAndTakesNoMoreOnceComplete) {
  SubpictureDoubleBuffer units;
  // SPDSZ 0xFFFF, then 33 packs of 2000 bytes: the 33rd passes 65,536.
  Bytes first(2000, 0);
  // Declaring 65,535 bytes keeps the unit collecting after 32 packs, which bring only 64,000.
  first[0] = 0xFF;
  first[1] = 0xFF;
  units.Receive(test::MakePack(first, kPts90k), kPts);
  for (int i = 1; i < 32; ++i) units.Receive(test::MakePack(Bytes(2000, 0)), std::nullopt);
  EXPECT_EQ(units.Unit(1).State, UnitState::Collecting);
  EXPECT_EQ(units.Unit(1).Length, 64000u);
  units.Receive(test::MakePack(Bytes(2000, 0)), std::nullopt);
  EXPECT_EQ(units.Unit(1).State, UnitState::Empty);

  // A complete unit fails the next append with its time and is cleared.
  const Bytes spu = SmallSpu({{0, {0x01}}});
  Feed(units, test::PackSpu(spu, kPts90k * 2), kPts * 2);
  // Clearing left unit 1 with its time of 3 s, so unit 0, still at 0, is the older and takes the
  // new data.
  CSubpictureUnit& unit = units.Unit(0);
  ASSERT_EQ(unit.State, UnitState::Parsed);
  units.Receive(test::MakePack(Bytes(10, 0)), std::nullopt);
  EXPECT_EQ(unit.State, UnitState::Empty);
}

TEST(SubpictureDoubleBuffer, IgnoresOtherSubstreamsAndOddSizes) {
  const Bytes spu = SmallSpu({{0, {0x01}}});
  SubpictureDoubleBuffer units;
  // The wrong substream adds no bytes to a unit, but the time that came with the sample is kept.
  units.Receive(test::MakePack(spu, kPts90k, 0x21), kPts);
  const Pack pack = test::MakePack(spu, kPts90k);
  units.Receive(std::span<const uint8_t>(pack).first(2000), kPts);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(units.Unit(i).Length, 0u);
  // The time stamp of the ignored sample is still remembered.
  units.Receive(test::MakePack(spu), std::nullopt);
  // The last pack had no stamp of its own, so this time is the remembered one.
  EXPECT_EQ(units.Unit(1).Pts, kPts);
  EXPECT_EQ(units.Unit(1).State, UnitState::Parsed);
}

TEST(SubpictureDoubleBuffer, AHighlightBeforeItsUnitStaysWithIt) {
  SubpictureDoubleBuffer units;
  int redraws = 0;
  // Both objects go through the same steps, with and without a redraw callback, to show that the
  // callback is optional.
  SubpictureDoubleBuffer withRedraw([&] { ++redraws; });
  for (SubpictureDoubleBuffer* u : {&units, &withRedraw}) {
    HighlightRecord hli;
    hli.HLISS = 1;
    hli.StartPTM = static_cast<uint32_t>(kPts90k);
    hli.EndPTM = kNoPtmLimit;
    hli.ColCon = {0x21, 0x43, 0x65, 0x87};
    // The highlight arrives first and picks a unit by its start time; the packs with the same time
    // must then land in that unit without wiping the record.
    u->SetProperty(kSubpicHighlight, SerializeHighlightRecord(hli));
    Feed(*u, test::PackSpu(SmallSpu({{0, {0x01}}}), kPts90k), kPts);
    CSubpictureUnit& unit = u->Unit(1);
    EXPECT_EQ(unit.State, UnitState::Parsed);
    EXPECT_EQ(unit.Hli, hli);
    // In ColCon the first two bytes are colours and the last two contrasts, in nibble order
    // emphasis 2, emphasis 1, pattern, background. So 0x21 0x43 gives emphasis 2 colour 2,
    // emphasis 1 colour 1, pattern 4 and background 3.
    EXPECT_EQ(unit.HighlightColours[kEmphasis1], kDefaultSubpicturePalette[1]);
    EXPECT_EQ(unit.HighlightColours[kEmphasis2], kDefaultSubpicturePalette[2]);
    EXPECT_EQ(unit.HighlightColours[kBackground], kDefaultSubpicturePalette[3]);
    EXPECT_EQ(unit.HighlightColours[kPattern], kDefaultSubpicturePalette[4]);
    // The array is indexed by pixel value: background, pattern, emphasis 1, emphasis 2. Bytes 0x65
    // 0x87 therefore read as 7, 8, 5, 6.
    EXPECT_EQ(unit.HighlightContrasts, (std::array<uint8_t, 4>{7, 8, 5, 6}));
  }
  // One redraw for the highlight, one for the unit it waited for.
  EXPECT_EQ(redraws, 2);

  // StartPTM 0 is no highlight at all.
  HighlightRecord none;
  none.HLISS = 1;
  withRedraw.SetHighlight(none);
  EXPECT_EQ(redraws, 2);
  // The ignored record must leave the earlier highlight in place.
  EXPECT_EQ(withRedraw.Unit(1).Hli.HLISS, 1);
}

TEST(SubpictureDoubleBuffer, ChoosesTheUnitByTimeAndClearsTheOlder) {
  SubpictureDoubleBuffer units;
  EXPECT_EQ(&units.ChooseUnit(100), &units.Unit(1));
  // Unit 0 still has time 0 and is older than unit 1 at 100.
  EXPECT_EQ(&units.ChooseUnit(200), &units.Unit(0));
  // A unit that already has the asked time is returned again, so a highlight and the packs for one
  // time meet in one unit.
  EXPECT_EQ(&units.ChooseUnit(100), &units.Unit(1));
  EXPECT_EQ(&units.ChooseUnit(300), &units.Unit(1));  // 100 is older than 200
  EXPECT_EQ(units.Unit(1).Pts, 300);
  // Unit 0 at 200 is older than unit 1 at 300, so it is chosen even though no time is given.
  EXPECT_EQ(&units.ChooseUnit(0), &units.Unit(0));  // time 0 keeps the unit's time
  EXPECT_EQ(units.Unit(0).Pts, 200);
}

TEST(SubpictureDoubleBuffer, PaletteAndCompositingGoToBothUnits) {
  SubpictureDoubleBuffer units;
  Bytes palette(64);
  for (size_t i = 0; i < 16; ++i) {
    // The first byte of each four-byte entry is skipped; Y, U and V follow it.
    palette[4 * i + 1] = static_cast<uint8_t>(i);
    palette[4 * i + 2] = static_cast<uint8_t>(0x40 + i);
    palette[4 * i + 3] = static_cast<uint8_t>(0x80 + i);
  }
  EXPECT_TRUE(units.SetProperty(kSubpicPalette, palette));
  const Bytes on = {1, 0, 0, 0};
  // False does not mean ignored: the loop below finds compositing switched on in both units.
  EXPECT_FALSE(units.SetProperty(kSubpicCompositeOn, on));
  EXPECT_FALSE(units.SetProperty(7, on));
  for (int u = 0; u < 2; ++u) {
    EXPECT_EQ(units.Unit(u).Palette[5], (PaletteEntry{5, 0x45, 0x85}));
    EXPECT_TRUE(units.Unit(u).Compositing);
  }
  // Short records are ignored.
  EXPECT_TRUE(units.SetProperty(kSubpicPalette, Bytes(63, 0)));
  EXPECT_EQ(units.Unit(0).Palette[5], (PaletteEntry{5, 0x45, 0x85}));
}

TEST(SubpictureDoubleBuffer, ACompositingChangeRedrawsTheStillPicture) {
  int redraws = 0;
  SubpictureDoubleBuffer units([&] { ++redraws; });
  // Compositing starts off, so the first step counts as a change; repeating a value must not
  // redraw.
  const struct {
    bool on;
    int redraws;
  } steps[] = {{true, 1}, {true, 1}, {false, 2}, {false, 2}, {true, 3}};
  for (const auto& step : steps) {
    units.SetCompositing(step.on);
    EXPECT_EQ(redraws, step.redraws) << step.on;
  }
}

class ControlSequences : public ::testing::Test {
 protected:
  // The buffer is new in each test and both units start at time 0, so the first unit loaded is
  // always unit 1. The reference stays valid as long as the fixture.
  CSubpictureUnit& Load(std::vector<test::Sequence> sequences) {
    Feed(units_, test::PackSpu(SmallSpu(std::move(sequences)), kPts90k), kPts);
    return units_.Unit(1);
  }
  SubpictureDoubleBuffer units_;
};

TEST_F(ControlSequences, RunAtTheirDelays) {
  CSubpictureUnit& unit = Load({{0, {0x01}}, {100, {0x02}}, {200, {0x01}}});
  ASSERT_EQ(unit.State, UnitState::Parsed);
  EXPECT_EQ(unit.NextTime, kPts);
  unit.AdvanceTo(kPts - 1);
  EXPECT_EQ(unit.State, UnitState::Parsed);
  unit.AdvanceTo(kPts);
  EXPECT_EQ(unit.State, UnitState::Active);
  EXPECT_TRUE(unit.DisplayOn);
  // A delay step is 1/87 s here, so 100 steps are 11,494,252 units of 100 ns after rounding down,
  // about 1.15 s.
  EXPECT_EQ(unit.NextTime, kPts + 100 * 10'000'000LL / 87);
  unit.AdvanceTo(kPts + 100 * 10'000'000LL / 87 - 1);
  EXPECT_TRUE(unit.DisplayOn);
  unit.AdvanceTo(kPts + 100 * 10'000'000LL / 87);
  EXPECT_FALSE(unit.DisplayOn);
  EXPECT_EQ(unit.State, UnitState::Active);
  // Delays count from the unit's time and not from the sequence before: the third runs at 200
  // steps, not at 300.
  unit.AdvanceTo(kPts + 200 * 10'000'000LL / 87);
  EXPECT_TRUE(unit.DisplayOn);
  EXPECT_EQ(unit.State, UnitState::Finished);
  // Once the self-linked last sequence has run, the position is moved to the unit's end, where no
  // further sequence can be read.
  EXPECT_EQ(unit.CurrentDcsq, unit.Length);
}

TEST_F(ControlSequences, ALatePictureRunsEverySequenceDue) {
  CSubpictureUnit& unit = Load({{0, {0x01}}, {100, {0x02}}, {200, {0x01}}});
  // Ten seconds on, all three sequences are due in one call. They must run in order, as the
  // display ends up on only if the last start follows the stop.
  unit.AdvanceTo(kPts + 10 * 10'000'000LL);
  EXPECT_EQ(unit.State, UnitState::Finished);
  EXPECT_TRUE(unit.DisplayOn);
}

TEST_F(ControlSequences, SetColourAndContrast) {
  CSubpictureUnit& unit =
      Load({{0, test::Cat({test::SetColour(3, 4, 5, 6), test::SetContrast(15, 8, 1, 0)})}, {1, test::SetColour(0, 0, 0, 0)}});
  unit.AdvanceTo(kPts);
  EXPECT_EQ(unit.Colours[kEmphasis2], kDefaultSubpicturePalette[3]);
  EXPECT_EQ(unit.Colours[kEmphasis1], kDefaultSubpicturePalette[4]);
  EXPECT_EQ(unit.Colours[kPattern], kDefaultSubpicturePalette[5]);
  EXPECT_EQ(unit.Colours[kBackground], kDefaultSubpicturePalette[6]);
  // Contrasts are indexed by pixel value, the reverse of the command's order 15, 8, 1, 0.
  EXPECT_EQ(unit.Contrasts, (std::array<uint8_t, 4>{0, 1, 8, 15}));
  unit.AdvanceTo(kPts + 10'000'000);
  // All four indices 0: a fixed grey scale, not palette entry 0.
  EXPECT_EQ(unit.Colours, (std::array<PaletteEntry, 4>{
                              {{0x10, 0x80, 0x81}, {0xB0, 0x80, 0x81}, {0x80, 0x80, 0x81}, {0x10, 0x80, 0x81}}}));
}

TEST_F(ControlSequences, SetAreaAndPixelAddressesDecodeTheRuns) {
  CSubpictureUnit& unit = Load({{0, {0x01}}});
  unit.AdvanceTo(kPts);
  EXPECT_EQ(unit.AreaX, 100);
  EXPECT_EQ(unit.AreaY, 200);
  EXPECT_EQ(unit.AreaWidth, 10);
  EXPECT_EQ(unit.AreaHeight, 4);
  EXPECT_EQ(unit.TopOffset, 4);
  // Four lines of two runs each; lines from the two fields alternate in the table.
  ASSERT_EQ(unit.RunCount, 8u);
  for (uint32_t i = 0; i < 8; i += 2) {
    EXPECT_EQ(unit.Runs[i].length, 3);
    EXPECT_EQ(unit.Runs[i].value, kPattern);
    // The fill code has no length of its own and becomes the rest of the line, 10 - 3 = 7.
    EXPECT_EQ(unit.Runs[i + 1].length, 7);
    EXPECT_EQ(unit.Runs[i + 1].value, kEmphasis1);
  }
}

TEST_F(ControlSequences, Command0x07IsSkippedAsOneByte) {
  // 0x07 followed by what reads as a start-display command.
  CSubpictureUnit& unit = Load({{0, {0x07, 0x01}}});
  unit.AdvanceTo(kPts);
  // If 0x07 took an operand, the 0x01 behind it would be swallowed and the display would stay off.
  EXPECT_TRUE(unit.DisplayOn);
  EXPECT_EQ(unit.AreaWidth, 10);
}

TEST_F(ControlSequences, AnAreaWiderThan720DiscardsTheUnit) {
  // 720 is the widest area accepted, so the pair checks both sides of the limit.
  for (const int width : {720, 721}) {
    SubpictureDoubleBuffer units;
    test::RleWriter top;
    top.FillLine(1);
    top.EndLine();
    // Both fields point at offset 4, so the single coded line serves both rows of the area.
    const Bytes spu = test::BuildSpu(
        top.bytes(), {{0, test::Cat({test::SetArea(0, width - 1, 0, 1), test::SetPixelAddresses(4, 4), {0x01}})}});
    Feed(units, test::PackSpu(spu, kPts90k), kPts);
    CSubpictureUnit& unit = units.Unit(1);
    unit.AdvanceTo(kPts);
    EXPECT_EQ(unit.State, width == 720 ? UnitState::Finished : UnitState::Empty) << width;
    // The start command comes after the area in the same sequence, so a display that stays off
    // shows that the discard stopped the remaining commands.
    EXPECT_EQ(unit.DisplayOn, width == 720) << width;
  }
}

TEST_F(ControlSequences, ABackwardLinkEndsTheSequences) {
  Bytes spu = SmallSpu({{0, {0x01}}, {0, {0x02}}});
  // Point the second sequence back at the first: without a guard the two
  // would run forever.
  const size_t table = spu[2] << 8 | spu[3];
  // The link sits behind the two delay bytes of a sequence, so the first one's link gives the
  // offset of the second.
  const size_t second = spu[table + 2] << 8 | spu[table + 3];
  spu[second + 2] = spu[2];
  spu[second + 3] = spu[3];
  CSubpictureUnit& unit = [&]() -> CSubpictureUnit& {
    Feed(units_, test::PackSpu(spu, kPts90k), kPts);
    return units_.Unit(1);
  }();
  unit.AdvanceTo(kPts);
  EXPECT_EQ(unit.State, UnitState::Finished);
  // Off means that the second sequence ran once and the first was not run again after it.
  EXPECT_FALSE(unit.DisplayOn);
}

TEST_F(ControlSequences, ACommandCutOffByTheUnitEndIsNotRun) {
  // The set-area command's last bytes are missing.
  Bytes spu = {0, 0, 0, 4, 0, 0, 0, 4, 0x01, 0x05, 0x00, 0x00};
  // The size is set to the real 12 bytes so that the unit counts as complete. Its only sequence,
  // at 4, links to itself, starts the display and then has two of the six operand bytes of
  // set-area.
  spu[1] = static_cast<uint8_t>(spu.size());
  Feed(units_, test::PackSpu(spu, kPts90k), kPts);
  CSubpictureUnit& unit = units_.Unit(1);
  unit.AdvanceTo(kPts);
  EXPECT_EQ(unit.State, UnitState::Finished);
  // The command before the cut-off one still takes effect, while the area keeps its initial width
  // of 0.
  EXPECT_TRUE(unit.DisplayOn);
  EXPECT_EQ(unit.AreaWidth, 0);
}

TEST_F(ControlSequences, AHeaderPointingOutsideTheUnitDiscardsIt) {
  // The size is 8 and the table offset 6, which leaves two bytes where the delay and link of a
  // sequence need four.
  const Bytes spu = {0, 8, 0, 6, 0, 0, 0, 0};
  Feed(units_, test::PackSpu(spu, kPts90k), kPts);
  EXPECT_EQ(units_.Unit(1).State, UnitState::Empty);
}

TEST(SubpictureUnit, ClearKeepsTimePaletteTablesAndArea) {
  CSubpictureUnit unit;
  unit.Pts = 5;
  unit.State = UnitState::Active;
  unit.Length = 10;
  unit.DisplayOn = true;
  unit.Hli.HLISS = 1;
  unit.AreaWidth = 7;
  unit.Compositing = true;
  unit.Contrasts = {1, 2, 3, 4};
  unit.Clear();
  EXPECT_EQ(unit.State, UnitState::Empty);
  EXPECT_EQ(unit.Length, 0u);
  EXPECT_FALSE(unit.DisplayOn);
  EXPECT_EQ(unit.Hli, HighlightRecord{});
  // The time has to survive because the choice between the two units compares times even when a
  // unit is empty.
  EXPECT_EQ(unit.Pts, 5);
  EXPECT_EQ(unit.AreaWidth, 7);
  // Palette and compositing are set for both units at once and not sent again with each unit, so
  // clearing must not reset them.
  EXPECT_TRUE(unit.Compositing);
  EXPECT_EQ(unit.Contrasts, (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kovalmo
