// The dialogs, views and bookmark through the DVD engine on the authored
// menus disc, with the real navigator, pipeline and video window: each
// dialog is answered as a user would, and what it does is read back from the
// engine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>

#include "player/dvd/engine/dvd_player_factory.h"
#include "player/dvd/engine/tests/engine_fakes.h"
#include "player/playback/graph/media_framework.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

namespace fs = std::filesystem;

const QString kMenus = QStringLiteral(SOLVANTA_TEST_DVDS_DIR "/menus/VIDEO_TS/VIDEO_TS.IFO");
const QString kPlain = QStringLiteral(SOLVANTA_TEST_DVDS_DIR "/plain/VIDEO_TS/VIDEO_TS.IFO");

using testing::WaitFor;

// The user's answers, shared with the asker the engine owns; what each
// question showed is kept.
struct Answers {
  std::optional<std::pair<int, int>> place;
  std::optional<int> audio;
  std::optional<SubpictureChoice> subpicture;
  StreamList audioShown, subpictureShown;
};

class ScriptedAsker : public DvdDialogAsker {
 public:
  explicit ScriptedAsker(Answers& a) : a_(a) {}
  std::optional<SubpictureChoice> SubpictureStream(QWidget*, const StreamList& streams, bool) override {
    a_.subpictureShown = streams;
    return a_.subpicture;
  }
  std::optional<int> AudioStream(QWidget*, const StreamList& streams) override {
    a_.audioShown = streams;
    return a_.audio;
  }
  std::optional<int> Angle(QWidget*, int, int) override { return std::nullopt; }
  std::optional<int> Chapter(QWidget*, int) override { return std::nullopt; }
  std::optional<std::pair<int, int>> TitleAndChapter(QWidget*, int, std::function<int(int)>) override {
    return a_.place;
  }
  std::optional<DvdTimeCode> Time(QWidget*, DvdTimeCode, int) override { return std::nullopt; }
  std::optional<uint32_t> KaraokeMode(QWidget*, const dvd::KaraokeAttributes&, uint32_t) override {
    return std::nullopt;
  }
  std::optional<int> ParentalLevel(QWidget*, int) override { return std::nullopt; }

 private:
  Answers& a_;
};

class EngineDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    ASSERT_FALSE(graph::InitMediaFramework({QStringLiteral(KOVALMO_PLUGIN_FILE)}).isEmpty());
    std::string pattern = (fs::temp_directory_path() / "dvdengine-dialogs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An engine on `disc`, played up to its menu (or, without menus, its
  // first title).
  std::unique_ptr<CDvdPlayer> Start(const QString& disc) {
    CDvdPlayer::Parts parts = MakeDvdPlayerParts();
    parts.messages = &messages_;
    parts.bookmarkPath = (dir_ / "DVDBookMark.bmk").string();
    parts.makeAsker = [this] { return std::make_unique<ScriptedAsker>(answers_); };
    auto player = std::make_unique<CDvdPlayer>(host_, std::move(parts));
    EXPECT_TRUE(player->Open(disc));
    EXPECT_TRUE(player->PlayDvd());
    EXPECT_TRUE(WaitFor([&] { return player->inMenu() || player->title() >= 1; }));
    // A second for the menu's still to begin: jumps are made from there, as
    // a user would make them.
    if (player->inMenu()) WaitFor([] { return false; }, 1000);
    return player;
  }
  bool At(CDvdPlayer& player, int title, int chapter) {
    return WaitFor([&] { return player.title() == title && player.chapter() == chapter; });
  }
  QString LastMessage() const { return messages_.shown.empty() ? QString() : messages_.shown.back().text; }

  fs::path dir_;
  dvd::FakeHost host_;
  dvd::RecordingMessages messages_;
  Answers answers_;
};

TEST_F(EngineDialogs, JumpDialogsGoWhereTheySay) {
  auto player = Start(kMenus);
  answers_.place = std::pair{2, 3};
  player->RunDialog(40026);
  ASSERT_TRUE(At(*player, 2, 3)) << player->title() << "/" << player->chapter();
  // Back to title 1 before title 2 ends into the menu's still.
  answers_.place = std::pair{1, 1};
  player->RunDialog(40026);
  ASSERT_TRUE(At(*player, 1, 1)) << player->title() << "/" << player->chapter();
  // Title 3 is not on the disc: no jump, nothing said.
  answers_.place = std::pair{3, 1};
  player->RunDialog(40026);
  EXPECT_EQ(player->title(), 1);
  EXPECT_TRUE(messages_.shown.empty()) << LastMessage().toStdString();
}

TEST_F(EngineDialogs, ViewsShowTheAuthoredStreams) {
  auto player = Start(kMenus);
  answers_.place = std::pair{1, 1};
  player->RunDialog(40026);
  ASSERT_TRUE(At(*player, 1, 1));

  player->RunDialog(40031);
  EXPECT_TRUE(LastMessage().contains("Audio Format = DVD_AudioFormat_AC3\n")) << LastMessage().toStdString();
  EXPECT_TRUE(LastMessage().contains("Language Code LCID = 1033\n"));
  player->RunDialog(40033);
  EXPECT_TRUE(LastMessage().contains("Language Code = English\n")) << LastMessage().toStdString();
  player->RunDialog(40032);
  EXPECT_TRUE(LastMessage().contains("Frame Height: 625\n")) << LastMessage().toStdString();
  player->RunDialog(40030);
  EXPECT_EQ(messages_.shown.back().caption, "No Text Present");

  // The second streams, chosen in their dialogs, are what the views show next.
  answers_.audio = 1;
  player->RunDialog(40013);
  EXPECT_EQ(answers_.audioShown.names, (QStringList{"English", "French"}));
  answers_.subpicture = SubpictureChoice{1, true};
  player->RunDialog(40012);
  EXPECT_EQ(answers_.subpictureShown.names, (QStringList{"English", "German"}));
  ASSERT_TRUE(WaitFor([&] {
    player->RunDialog(40031);
    return LastMessage().contains("Language Code LCID = 1036\n");
  }, 5000)) << LastMessage().toStdString();
  EXPECT_TRUE(LastMessage().contains("Audio Format = DVD_AudioFormat_MPEG1"));
  player->RunDialog(40033);
  EXPECT_TRUE(LastMessage().contains("Language Code = German\n")) << LastMessage().toStdString();
}

TEST_F(EngineDialogs, BookmarkSurvivesClosingTheDiscAndIsRefusedElsewhere) {
  qint64 savedSeconds = 0;
  {
    auto player = Start(kMenus);
    answers_.place = std::pair{1, 2};
    player->RunDialog(40026);
    ASSERT_TRUE(At(*player, 1, 2));
    // The second audio and subpicture streams, one choice at a time, each
    // seen to hold before the next.
    answers_.audio = 1;
    player->RunDialog(40013);
    answers_.audio = std::nullopt;
    ASSERT_TRUE(WaitFor([&] {
      player->RunDialog(40013);
      return answers_.audioShown.current == 1;
    }, 3000));
    answers_.subpicture = SubpictureChoice{1, true};
    player->RunDialog(40012);
    answers_.subpicture = std::nullopt;
    ASSERT_TRUE(WaitFor([&] {
      player->RunDialog(40012);
      return answers_.subpictureShown.current == 1;
    }, 3000));
    savedSeconds = player->currentSeconds();
    player->SaveBookmark();
  }
  ASSERT_TRUE(fs::exists(dir_ / "DVDBookMark.bmk"));

  {
    auto player = Start(kMenus);
    player->RestoreBookmark();
    ASSERT_TRUE(At(*player, 1, 2));
    ASSERT_TRUE(WaitFor([&] { return player->currentSeconds() >= savedSeconds - 1; }));
    EXPECT_NEAR(static_cast<double>(player->currentSeconds()), static_cast<double>(savedSeconds), 1.0);
    // The streams as the navigator has them: it reads ahead, so it is asked
    // before it leaves the 6 s title for the menu.
    player->RunDialog(40013);
    player->RunDialog(40012);
    EXPECT_EQ(answers_.audioShown.current, 1);
    EXPECT_EQ(answers_.subpictureShown.current, 1);
  }

  // Another disc: refused, it plays on where it was.
  {
    auto player = Start(kPlain);
    ASSERT_TRUE(WaitFor([&] { return player->title() == 1; }));
    player->RestoreBookmark();
    EXPECT_EQ(player->title(), 1);
    EXPECT_EQ(player->chapter(), 1);
  }

  // A damaged file: refused, the menu stays.
  {
    std::fstream damage(dir_ / "DVDBookMark.bmk", std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(20);
    damage.put('\x01');
  }
  auto player = Start(kMenus);
  player->RestoreBookmark();
  QThread::msleep(300);
  QCoreApplication::processEvents();
  EXPECT_TRUE(player->inMenu());
  EXPECT_EQ(player->title(), 0);
  EXPECT_TRUE(messages_.shown.empty()) << LastMessage().toStdString();
}

}  // namespace
}  // namespace solvanta
