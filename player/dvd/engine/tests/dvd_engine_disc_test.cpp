// The engine on an authored disc with the real navigator, pipeline (through
// Kovalmo) and video window: the first-play chain reaches the menu, Enter
// starts title 1 and the next-chapter command reaches chapter 2.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "player/dvd/engine/dvd_player_factory.h"
#include "player/dvd/engine/tests/engine_fakes.h"
#include "player/playback/graph/media_framework.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

TEST(DvdEngineDiscTest, MenuThenTitleOneThenChapterTwo) {
  testing::EnsureQtApp();
  ASSERT_FALSE(graph::InitMediaFramework({QStringLiteral(KOVALMO_PLUGIN_FILE)}).isEmpty());
  dvd::FakeHost host;
  dvd::RecordingMessages messages;
  CDvdPlayer::Parts parts = MakeDvdPlayerParts();
  parts.messages = &messages;
  CDvdPlayer player(host, std::move(parts));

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

}  // namespace
}  // namespace solvanta
