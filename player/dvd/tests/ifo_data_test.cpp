/*
 * Checks the small conversions between a disc's raw IFO values and the player's own: paths, stream
 * commands, times, language codes and prohibited-operation masks. Each test compares a function's
 * result with values worked out by hand, without opening a disc.
 */
#include "player/dvd/ifo_data.h"

#include <gtest/gtest.h>

// Built here with the project warnings; the engine tests use it.
#include "player/dvd/fake_navigator.h"

namespace solvanta::dvd {
namespace {

TEST(DiscFolderOf, IfoPathGivesItsFolderAndOtherPathsStay) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/media/Disc/VIDEO_TS/VIDEO_TS.IFO", "/media/Disc/VIDEO_TS"},
      {"/media/Disc/Video_TS/video_ts.ifo", "/media/Disc/Video_TS"},
      {"/media/Disc/VIDEO_TS", "/media/Disc/VIDEO_TS"},
      {"/media/Disc/VTS_01_0.IFO", "/media/Disc/VTS_01_0.IFO"},
      {"/media/Disc/MYVIDEO_TS.IFO", "/media/Disc/MYVIDEO_TS.IFO"},
      {"/VIDEO_TS.IFO", "/"},
      {"VIDEO_TS.IFO", "."},
      {"/media/disc.iso", "/media/disc.iso"},
  };
  for (const auto& c : cases) EXPECT_EQ(DiscFolderOf(c.path), c.folder) << c.path;
}

// A chosen register's byte is its value with bit 7 set, so 3 becomes 0x83; -1 leaves the byte 0
// and that register unchanged. In the subpicture byte 0x40 turns display on, giving 0x80 | 0x41 =
// 0xC1.
TEST(SetStreamCommand, EncodesSetStnWithOnlyTheChosenRegisters) {
  EXPECT_EQ(SetStreamCommand(1, -1, -1), (std::array<uint8_t, 8>{0x51, 0, 0, 0x81, 0, 0, 0, 0}));
  EXPECT_EQ(SetStreamCommand(-1, 0x40 | 1, -1), (std::array<uint8_t, 8>{0x51, 0, 0, 0, 0xC1, 0, 0, 0}));
  EXPECT_EQ(SetStreamCommand(-1, 3, 2), (std::array<uint8_t, 8>{0x51, 0, 0, 0, 0x83, 0x82, 0, 0}));
}

TEST(DvdTime, BcdTimeWithFrameRateBits) {
  // 01:02:03, frame 10 at 25 fps (rate bits 01) and 29.97 fps (rate bits 11).
  EXPECT_EQ(DvdTimeTo90k({0x01, 0x02, 0x03, 0x40 | 0x10}), 3723 * 90000 + 10 * 3600);
  // Digits are BCD, so 0x59 is 59 seconds and 0x29 is 29 frames, each lasting 3003 ticks at 29.97
  // fps.
  EXPECT_EQ(DvdTimeTo90k({0x00, 0x00, 0x59, 0xC0 | 0x29}), 59 * 90000 + 29 * 3003);
}

// The first letter sits in the high byte; 0 and 0xffff both mean no language.
TEST(Language, TwoLettersOrNothing) {
  EXPECT_EQ(LanguageFrom(('e' << 8) | 'n'), "en");
  EXPECT_EQ(LanguageFrom(0), "");
  EXPECT_EQ(LanguageFrom(0xffff), "");
}

TEST(UserOps, EachNamedFieldLandsOnItsUopBit) {
  user_ops_t ops{};
  ops.next_pg_search = 1;
  EXPECT_EQ(MaskFrom(ops), Bit(UserOp::NextProgram));
  // Cleared so that the bits of the previous case do not show up in the next mask.
  ops = {};
  ops.title_or_time_play = 1;
  ops.video_pres_mode_change = 1;
  EXPECT_EQ(MaskFrom(ops), Bit(UserOp::TimePlay) | Bit(UserOp::VideoModeChange));
  ops = {};
  ops.button_select_or_activate = 1;
  ops.audio_stream_change = 1;
  EXPECT_EQ(MaskFrom(ops), Bit(UserOp::ButtonSelectOrActivate) | Bit(UserOp::AudioStreamChange));
}

}  // namespace
}  // namespace solvanta::dvd
