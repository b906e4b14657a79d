/*
 * Captures bookmarks from a FakeNavigator and replays them on another, then compares the calls it
 * recorded as strings, in order. Tests of the keeper go through a file in a temporary folder of
 * their own, while the CaptureBookmark tests work on the record alone. Most start from the same
 * place in title 2, and a navigator meant to accept the record needs the same titles copied to it
 * first. Refusals are checked by an empty call list as well as by the false result.
 */
#include "player/dvd/bookmark/bookmark_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "player/dvd/fake_navigator.h"

namespace solvanta::dvd {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Builds an id counting up from the seed: DiscOf(1) starts 1, 2, 3 and DiscOf(2) starts 2, 3, 4,
// so the two differ in every byte.
DiscId DiscOf(uint8_t seed) {
  DiscId id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(seed + i);
  return id;
}

// A navigator in title 2, program chain 1, program 3 at 00:01:05, with audio
// stream 1, subpicture stream 0 hidden and angle 2 of 3.
void PlaceInTitle(FakeNavigator& nav) {
  nav.chaptersPerTitle = {{1, 3}, {2, 5}};
  nav.position.domain = Domain::Title;
  nav.position.title = 2;
  nav.position.chapter = 3;
  nav.position.programChain = 1;
  nav.position.program = 3;
  // 65 seconds at 90000 ticks each is 5850000, the number expected later in the PlayAtTime call.
  nav.position.time90k = 65 * 90000;
  // The values are the stream count, the current stream and the shown flag, in that order.
  nav.audio = {2, 1, true};
  nav.subpictures = {2, 0, false};
  nav.angles = {3, 2, true};
}

class Keeper : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dvdkeeper-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string File() const { return (dir_ / "DVDBookMark.bmk").string(); }
  fs::path dir_;
};

TEST_F(Keeper, SavedPlaceIsReplayedInOrderOnTheSameDisc) {
  FakeNavigator playing;
  PlaceInTitle(playing);
  ASSERT_TRUE(BookmarkKeeper(File(), DiscOf(1)).Save(playing));

  // After a restart the disc plays from its start with default streams.
  FakeNavigator reopened;
  reopened.chaptersPerTitle = playing.chaptersPerTitle;
  // Angle 1 of 3 is current, so the saved angle 2 both differs and is within the count; otherwise
  // the replay would leave SelectAngle out.
  reopened.angles = {3, 1, true};
  ASSERT_TRUE(BookmarkKeeper(File(), DiscOf(1)).Restore(reopened));
  // Choosing a subpicture stream also shows it, so the hidden state has to be set after the
  // choice. The jump comes first because the time and streams apply to the title it enters.
  EXPECT_EQ(reopened.calls, (Calls{"PlayProgram 2 1 3", "StillSkip", "PlayAtTime 5850000", "SelectAudioStream 1",
                                   "SelectSubpictureStream 0", "SetSubpicturesShown 0", "SelectAngle 2"}));
  EXPECT_FALSE(reopened.subpictures.shown);
}

TEST_F(Keeper, RefusedRecordsMakeNoNavigatorCall) {
  FakeNavigator playing;
  PlaceInTitle(playing);
  ASSERT_TRUE(BookmarkKeeper(File(), DiscOf(1)).Save(playing));

  FakeNavigator other;
  EXPECT_FALSE(BookmarkKeeper(File(), DiscOf(2)).Restore(other)) << "another disc";
  EXPECT_FALSE(BookmarkKeeper((dir_ / "none.bmk").string(), DiscOf(1)).Restore(other)) << "no file";
  // The record fits its own disc's format but names a title this disc lacks.
  FakeNavigator fewerTitles;
  EXPECT_FALSE(BookmarkKeeper(File(), DiscOf(1)).Restore(fewerTitles));
  {
    std::fstream damage(File(), std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(30);
    damage.put('\x7f');
  }
  FakeNavigator damaged;
  // With the titles copied, the title check would pass, so the refusal can only come from the
  // damaged file.
  damaged.chaptersPerTitle = playing.chaptersPerTitle;
  EXPECT_FALSE(BookmarkKeeper(File(), DiscOf(1)).Restore(damaged)) << "damaged";
  // A false result could also follow a jump that was tried and failed; the empty lists show that
  // nothing was asked of the navigator.
  EXPECT_TRUE(other.calls.empty());
  EXPECT_TRUE(fewerTitles.calls.empty());
  EXPECT_TRUE(damaged.calls.empty());
}

TEST_F(Keeper, RefusedJumpLeavesTheStreamsAlone) {
  FakeNavigator playing;
  PlaceInTitle(playing);
  ASSERT_TRUE(BookmarkKeeper(File(), DiscOf(1)).Save(playing));
  FakeNavigator nav;
  nav.chaptersPerTitle = playing.chaptersPerTitle;
  // Forbidding this operation makes PlayProgram fail, and the replay returns before it skips a
  // still or touches a stream. The fake does not list the refused call, so the list stays empty.
  nav.forbidden = Bit(UserOp::ChapterPlay);
  EXPECT_FALSE(BookmarkKeeper(File(), DiscOf(1)).Restore(nav));
  EXPECT_TRUE(nav.calls.empty());
}

TEST_F(Keeper, NothingIsSavedOutsideATitleAndTheOldBookmarkStays) {
  FakeNavigator playing;
  PlaceInTitle(playing);
  const BookmarkKeeper keeper(File(), DiscOf(1));
  ASSERT_TRUE(keeper.Save(playing));
  // Outside a title there is no record to write, so Save returns before it reaches the file and
  // the bookmark saved above survives.
  for (const Domain domain : {Domain::VideoManagerMenu, Domain::TitleSetMenu, Domain::Stop, Domain::FirstPlay}) {
    FakeNavigator inMenu;
    inMenu.position.domain = domain;
    EXPECT_FALSE(CaptureBookmark(inMenu, DiscOf(1)).has_value());
    EXPECT_FALSE(keeper.Save(inMenu));
  }
  DvdBookmark read;
  ASSERT_TRUE(ReadBookmarkFile(File(), DiscOf(1), &read));
  EXPECT_EQ(read.title, 2);
  EXPECT_EQ(read.time90k, 65 * 90000);
}

TEST(CaptureBookmark, ShownPlaceIsKeptWhereTheNavigatorHasReadAhead) {
  // The navigator has read on into title 3; the picture is still in title 2.
  FakeNavigator nav;
  PlaceInTitle(nav);
  // Title 3 and chain 7 differ from what the shown place and the lookup give, so a value taken
  // from the navigator's own place would be noticed.
  nav.position.title = 3;
  nav.position.programChain = 7;
  // The program is the chapter plus one, so chapter 4 gives program 5, which matches neither the
  // chapter nor the navigator's program 3.
  const ChapterStartLookup lookup = [](int title, int chapter, int* pgcn, int* pgn) {
    if (title != 2 || chapter < 1 || chapter > 5) return false;
    *pgcn = 4;
    *pgn = chapter + 1;
    return true;
  };
  const auto b = CaptureBookmark(nav, DiscOf(1), ShownPlace{2, 4, 125 * 90000}, lookup);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->title, 2);
  EXPECT_EQ(b->programChain, 4);
  EXPECT_EQ(b->program, 5);
  EXPECT_EQ(b->time90k, 125 * 90000);
  // Streams and angle still come from the navigator, since the shown place carries none.
  EXPECT_EQ(b->audioStream, 1);
  EXPECT_EQ(b->angle, 2);

  // A menu on screen, or a chapter the disc lacks: nothing to keep.
  EXPECT_FALSE(CaptureBookmark(nav, DiscOf(1), ShownPlace{0, 0, 0}, lookup).has_value());
  // Chapter 6 is turned down by the lookup, which knows five. The null lookup on the next line
  // becomes an empty std::function, which must be tested before the call because calling it would
  // throw.
  EXPECT_FALSE(CaptureBookmark(nav, DiscOf(1), ShownPlace{2, 6, 0}, lookup).has_value());
  EXPECT_FALSE(CaptureBookmark(nav, DiscOf(1), ShownPlace{2, 1, 0}, nullptr).has_value());
}

TEST(CaptureBookmark, NoStreamIsKeptAsNone) {
  FakeNavigator nav;
  PlaceInTitle(nav);
  // A current stream of -1 is kept as -1, while angle 0 is raised to 1, the lowest angle a record
  // may hold.
  nav.audio = {0, -1, true};
  nav.subpictures = {0, -1, true};
  nav.angles = {0, 0, true};
  const auto b = CaptureBookmark(nav, DiscOf(1));
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->audioStream, -1);
  EXPECT_EQ(b->subpictureStream, -1);
  EXPECT_EQ(b->angle, 1);
  FakeNavigator replay;
  replay.chaptersPerTitle = nav.chaptersPerTitle;
  ASSERT_TRUE(ReplayBookmark(replay, *b));
  // Audio -1 leads to no selection. With no subpicture stream to choose, the display flag has to
  // be sent by itself.
  EXPECT_EQ(replay.calls, (Calls{"PlayProgram 2 1 3", "StillSkip", "PlayAtTime 5850000", "SetSubpicturesShown 1"}));

  // A shown stream is chosen alone: choosing it shows it.
  DvdBookmark shown = *b;
  shown.subpictureStream = 1;
  FakeNavigator again;
  again.chaptersPerTitle = nav.chaptersPerTitle;
  ASSERT_TRUE(ReplayBookmark(again, shown));
  // Being the last call, it shows that no separate display command followed.
  EXPECT_EQ(again.calls.back(), "SelectSubpictureStream 1");
}

}  // namespace
}  // namespace solvanta::dvd
