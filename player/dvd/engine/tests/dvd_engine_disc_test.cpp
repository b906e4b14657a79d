// The engine on authored discs with the real navigator, pipeline (through
// Kovalmo) and video window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <functional>

#include "player/dvd/engine/dvd_player_factory.h"
#include "player/dvd/engine/tests/engine_fakes.h"
#include "player/playback/graph/media_framework.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

using testing::WaitFor;

class DvdEngineDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    ASSERT_FALSE(graph::InitMediaFramework({QStringLiteral(KOVALMO_PLUGIN_FILE)}).isEmpty());
  }
  std::unique_ptr<CDvdPlayer> MakePlayer() {
    CDvdPlayer::Parts parts = MakeDvdPlayerParts();
    parts.messages = &messages;
    return std::make_unique<CDvdPlayer>(host, std::move(parts));
  }
  dvd::FakeHost host;
  dvd::RecordingMessages messages;
};

// The first-play chain reaches the menu, Enter starts title 1, the
// next-chapter command reaches chapter 2.
TEST_F(DvdEngineDiscTest, MenuThenTitleOneThenChapterTwo) {
  std::unique_ptr<CDvdPlayer> owned = MakePlayer();
  CDvdPlayer& player = *owned;

  ASSERT_TRUE(player.Open(QStringLiteral(SOLVANTA_TEST_DVDS_DIR "/menus/VIDEO_TS/VIDEO_TS.IFO")));
  ASSERT_TRUE(player.PlayDvd());
  EXPECT_EQ(player.playerState(), CDvdPlayer::kPlaying);
  ASSERT_TRUE(WaitFor([&] { return player.inMenu(); })) << "the first-play chain never reached a menu";

  // The default button of the menu starts title 1.
  ASSERT_TRUE(WaitFor([&] {
    player.HandleKeyUp(Qt::Key_Return);
    return WaitFor([&] { return player.title() == 1; }, 1500);
  }));
  EXPECT_FALSE(player.inMenu());
  ASSERT_TRUE(WaitFor([&] { return player.chapter() == 1; }));

  player.NextChapter();
  EXPECT_TRUE(WaitFor([&] { return player.chapter() == 2; })) << "chapter " << player.chapter();
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
  EXPECT_EQ(player.playerState(), CDvdPlayer::kPlaying);
}

// A disc without a first-play chain (and without menus) plays title 1.
TEST_F(DvdEngineDiscTest, ADiscWithoutFirstPlayPlaysTitleOne) {
  std::unique_ptr<CDvdPlayer> player = MakePlayer();
  ASSERT_TRUE(player->Open(QStringLiteral(SOLVANTA_TEST_DVDS_DIR "/plain")));
  ASSERT_TRUE(player->PlayDvd());
  EXPECT_TRUE(WaitFor([&] { return player->title() == 1 && player->chapter() >= 1; }));
  EXPECT_TRUE(messages.shown.empty());
}

// Opening one disc after another in one process, each closed while its
// source still reads (in a title, or holding the menu's still): every
// teardown must end.
TEST_F(DvdEngineDiscTest, DiscsOpenedOneAfterAnotherCloseEachTime) {
  for (int round = 0; round < 4; ++round) {
    {
      std::unique_ptr<CDvdPlayer> player = MakePlayer();
      ASSERT_TRUE(player->Open(QStringLiteral(SOLVANTA_TEST_DVDS_DIR "/plain")));
      ASSERT_TRUE(player->PlayDvd());
      ASSERT_TRUE(WaitFor([&] { return player->title() == 1; })) << "round " << round;
    }
    {
      std::unique_ptr<CDvdPlayer> player = MakePlayer();
      ASSERT_TRUE(player->Open(QStringLiteral(SOLVANTA_TEST_DVDS_DIR "/menus/VIDEO_TS/VIDEO_TS.IFO")));
      ASSERT_TRUE(player->PlayDvd());
      ASSERT_TRUE(WaitFor([&] { return player->inMenu(); })) << "round " << round;
      if (round % 2) QThread::msleep(1500);  // into the menu's infinite still
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace solvanta
