// The bookmark on the authored menus disc with the real navigator: saved in
// one session, restored in the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "player/dvd/bookmark/bookmark_keeper.h"
#include "player/dvd/info/disc_info.h"
#include "player/dvd/navigator.h"

namespace solvanta::dvd {
namespace {

namespace fs = std::filesystem;

// The discs' folder comes from a build-time macro; the tests append "/menus" or "/plain" to pick a
// disc.
const std::string kDiscs = SOLVANTA_TEST_DVDS_DIR;

// Reads blocks as the source's task does, skipping waits and (unless
// `done` takes them) stills, as the engine ends a still after a jump.
bool ReadUntil(Navigator& nav, const std::function<bool(const NavEvent&)>& done, int limit = 20000) {
  uint8_t buffer[kBlockSize];
  NavEvent event;
  // A menu can loop without end, so the block limit turns a condition that is never met into a
  // false result instead of a hung test.
  for (int i = 0; i < limit; ++i) {
    if (!nav.NextBlock(buffer, event)) return false;
    // The condition sees the event before any skipping, so a caller waiting for a still gets it
    // while the navigator is still held there.
    if (done(event)) return true;
    if (event.kind == NavEvent::Kind::Wait) nav.WaitSkip();
    if (event.kind == NavEvent::Kind::StillFrame) nav.StillSkip();
    if (event.kind == NavEvent::Kind::NoFirstPlay) nav.PlayTitle(1);
  }
  return false;
}

// Leaves the navigator on the first still it meets. A disc that fails to open is reported here and
// gives null, which is why callers assert on the pointer.
std::unique_ptr<Navigator> OpenAtMenu(const std::string& disc) {
  std::string error;
  auto nav = OpenNavigator(disc, &error);
  EXPECT_TRUE(nav) << error;
  if (nav) {
    EXPECT_TRUE(ReadUntil(*nav, [](const NavEvent& e) { return e.kind == NavEvent::Kind::StillFrame; }));
  }
  return nav;
}

// Plays until the title's clock has passed `seconds`.
bool PlayUntil(Navigator& nav, double seconds) {
  // The time is read from the navigator when a NavPacket arrives, so 2.5 seconds is met at the
  // first such packet at or beyond 225000 ticks.
  return ReadUntil(nav, [&](const NavEvent& e) {
    return e.kind == NavEvent::Kind::NavPacket && nav.Position().domain == Domain::Title &&
           nav.Position().time90k >= static_cast<int64_t>(seconds * 90000);
  });
}

class DiscBookmark : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // folder's final name afterwards.
    std::string pattern = (fs::temp_directory_path() / "dvdbookmark-disc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const auto info = OpenDiscInfo(kDiscs + "/menus");
    ASSERT_NE(info, nullptr);
    disc_ = info->Id();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string File() const { return (dir_ / "DVDBookMark.bmk").string(); }

  fs::path dir_;
  DiscId disc_{};
};

// The inner scope destroys the first navigator before the second is opened, so only the file
// carries the place and the streams across.
TEST_F(DiscBookmark, RestoredInANewSessionAtTheSavedPlaceWithItsStreams) {
  PlaybackPosition saved;
  {
    auto nav = OpenAtMenu(kDiscs + "/menus");
    ASSERT_TRUE(nav);
    ASSERT_EQ(nav->PlayChapter(1, 2), NavStatus::kOk);
    ASSERT_TRUE(PlayUntil(*nav, 2.5));
    ASSERT_EQ(nav->SelectAudioStream(1), NavStatus::kOk);
    ASSERT_EQ(nav->SelectSubpictureStream(1), NavStatus::kOk);
    // Playing on for another half second after the choices lets the checks below see them in
    // effect before they are saved.
    ASSERT_TRUE(PlayUntil(*nav, 3.0));
    saved = nav->Position();
    ASSERT_EQ(saved.title, 1);
    ASSERT_EQ(saved.chapter, 2);
    ASSERT_EQ(nav->Audio().current, 1);
    ASSERT_EQ(nav->Subpictures().current, 1);
    ASSERT_TRUE(BookmarkKeeper(File(), disc_).Save(*nav));
  }

  auto nav = OpenAtMenu(kDiscs + "/menus");
  ASSERT_TRUE(nav);
  // The menu's still is showing at this point, so the replay has to end it before the time search
  // and stream choices can work.
  ASSERT_TRUE(BookmarkKeeper(File(), disc_).Restore(*nav));
  // The position is compared only after a packet from inside a title has been read following the
  // jump.
  ASSERT_TRUE(ReadUntil(*nav, [&](const NavEvent& e) {
    return e.kind == NavEvent::Kind::NavPacket && nav->Position().domain == Domain::Title;
  }));
  const PlaybackPosition now = nav->Position();
  EXPECT_EQ(now.title, 1);
  EXPECT_EQ(now.chapter, 2);
  // The time search need not land on the exact tick: with about 3.0 seconds saved, roughly 2.0 to
  // 4.0 is accepted.
  EXPECT_NEAR(static_cast<double>(now.time90k) / 90000, static_cast<double>(saved.time90k) / 90000, 1.0);
  EXPECT_EQ(nav->Audio().current, 1);
  EXPECT_EQ(nav->Subpictures().current, 1);
}

TEST_F(DiscBookmark, AnotherDiscsOrADamagedBookmarkChangesNothing) {
  {
    auto nav = OpenAtMenu(kDiscs + "/menus");
    ASSERT_TRUE(nav);
    ASSERT_EQ(nav->PlayChapter(2, 3), NavStatus::kOk);
    ASSERT_TRUE(PlayUntil(*nav, 2.0));
    ASSERT_TRUE(BookmarkKeeper(File(), disc_).Save(*nav));
  }
  const auto plainInfo = OpenDiscInfo(kDiscs + "/plain");
  ASSERT_NE(plainInfo, nullptr);
  std::string error;
  auto plain = OpenNavigator(kDiscs + "/plain", &error);
  ASSERT_TRUE(plain) << error;
  ASSERT_TRUE(PlayUntil(*plain, 1.0));
  const PlaybackPosition before = plain->Position();
  // The keeper holds the plain disc's id while the file holds the menus disc's, so the read fails
  // before any jump and the position stays equal to the tick.
  EXPECT_FALSE(BookmarkKeeper(File(), plainInfo->Id()).Restore(*plain));
  EXPECT_EQ(plain->Position().title, before.title);
  EXPECT_EQ(plain->Position().time90k, before.time90k);

  {
    // Opening for both input and output keeps the existing contents, so only the bytes written
    // below change.
    std::fstream damage(File(), std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(28);
    damage.put('\x02');  // title 2 -> 2 is kept; the checksum no longer fits
    damage.seekp(33);
    damage.put('\x55');
  }
  auto nav = OpenAtMenu(kDiscs + "/menus");
  ASSERT_TRUE(nav);
  const PlaybackPosition menu = nav->Position();
  EXPECT_FALSE(BookmarkKeeper(File(), disc_).Restore(*nav));
  EXPECT_EQ(nav->Position().domain, menu.domain);
}

}  // namespace
}  // namespace solvanta::dvd
