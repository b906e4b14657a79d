// CClipPlayer on the real graph and the real video window (offscreen), on
// the generated clips whose pictures are greys numbered by their luma
// (16 + 4 n): what opens, what is shown after pause and steps, the rate,
// the end of a clip, and bad input.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <ostream>
#include <random>

#include "player/playback/clip_player.h"
#include "player/playback/graph/media_framework.h"
#include "player/playback/graph/playbin_graph.h"
#include "player/playback/message_box.h"
#include "player/playback/video/video_window.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// The directory and the slash join as adjacent literals at compile time, so
// SOLVANTA_CLIP_MEDIA_DIR has to be a string literal from the build.
QString Media(const char* name) { return QStringLiteral(SOLVANTA_CLIP_MEDIA_DIR "/") + QLatin1String(name); }

// One picture in 100 ns units: 400000 is 40 ms, or 25 pictures a second.
constexpr qint64 kFrame = 400000;

class Host : public EngineHost {
 public:
  // The order of the members matters: app is declared before main, so the QApplication exists when
  // the QWidget is built, which Qt requires.
  Host() : app(testing::EnsureQtApp()), main(std::make_unique<QWidget>()) {}
  void PostCommand(int command) override { commands.push_back(command); }
  void PostUpdateStatus() override { ++statusUpdates; }
  const PlayerSettings& Settings() const override { return settings; }
  QWidget* MainWindow() override { return main.get(); }
  void HandleChar(QChar) override {}
  QApplication& app;
  PlayerSettings settings;
  std::vector<int> commands;
  int statusUpdates = 0;
  std::unique_ptr<QWidget> main;
};

// Keeps each message instead of opening a modal box, which would block the test until somebody
// clicked OK.
class Messages : public MessageSink {
 public:
  void Show(const QString& text, const QString& caption) override { shown.push_back({text, caption}); }
  std::vector<std::pair<QString, QString>> shown;
};

class ClipPlaybackTest : public ::testing::Test {
 protected:
  // googletest runs this once per test suite, so in one process it can run again for each fixture
  // derived from this one.
  static void SetUpTestSuite() { graph::InitMediaFramework({QStringLiteral(KOVALMO_PLUGIN_FILE)}); }

  void SetUp() override {
    CClipPlayer::Parts parts;
    // Waits at most 5 s for a picture instead of the default 10 s.
    parts.makeGraph = [] { return std::make_unique<graph::PlaybinGraph>(5000); };
    // The player owns the window. window_ is a borrowed pointer, set when this factory runs and
    // good only as long as the player keeps that window.
    parts.makeWindow = [this](EngineHost& host, VideoWindowOwner& owner) {
      auto window = std::make_unique<CVideoWindow>(host, owner);
      window_ = window.get();
      return window;
    };
    parts.messages = &messages_;
    player_ = std::make_unique<CClipPlayer>(host_, false, std::move(parts));
  }

  // Runs the event loop (graph notifications, pictures) for a while or
  // until `done`.
  template <typename Done>
  bool RunUntil(int milliseconds, Done done) {
    return testing::WaitFor(done, milliseconds);
  }

  // Number of the picture the window shows, from its grey level.
  int ShownPicture() const {
    const QImage picture = window_->CurrentPicture();
    // -1 cannot be mistaken for a picture, as numbering starts at 0.
    if (picture.isNull()) return -1;
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // Undoes the grey coding: luma 16 + 4 n becomes 4 n * 255 / 219 in full-range RGB. Picture 12
    // has luma 64 and green 56, and 56 * 219 / 255 / 4 is 12.02, which rounds to 12. Neighbouring
    // pictures lie about 4.7 green levels apart, so an error of two levels still rounds to the
    // right number.
    return static_cast<int>(std::lround(centre.green() * 219.0 / 255.0 / 4.0));
  }

  Host host_;
  Messages messages_;
  CVideoWindow* window_ = nullptr;
  // Declared last so that it is destroyed first, while the host and the message recorder it uses
  // still exist.
  std::unique_ptr<CClipPlayer> player_;
};

struct ClipCase {
  const char* file;
  // googletest finds this by argument-dependent lookup and prints the file name for a failing case
  // instead of the raw bytes of the struct.
  friend void PrintTo(const ClipCase& clip, std::ostream* out) { *out << clip.file; }
  bool audioOnly;
};

class OpensEveryKind : public ClipPlaybackTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(OpensEveryKind, PlaysWithPositionAndCaption) {
  const ClipCase& clip = GetParam();
  ASSERT_TRUE(player_->Open(Media(clip.file)));
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  EXPECT_EQ(player_->isAudioOnly(), clip.audioOnly);
  EXPECT_EQ(window_->windowTitle(), QString::fromLatin1(clip.file) + QStringLiteral("  "));
  // A condition that stays false turns this into a plain 600 ms of playing.
  RunUntil(600, [] { return false; });
  player_->OnPositionTimer();
  // 3000000 is 0.3 s, half of the time waited, which leaves room for a slow start.
  EXPECT_GT(player_->position(), 3000000);
  // The clips last about 2 s (2e7 units); the tolerance of 0.15 s allows for containers that
  // report slightly different lengths.
  EXPECT_NEAR(static_cast<double>(player_->stopPosition()), 2e7, 1.5e6);
  // The one status post comes from the direct call above, none from opening or from the wait.
  EXPECT_EQ(host_.statusUpdates, 1);
  if (!clip.audioOnly) {
    EXPECT_EQ(player_->videoWidth(), 320);
    EXPECT_EQ(player_->videoHeight(), 240);
  }
  player_->Close();
  EXPECT_EQ(player_->state(), ClipEngine::kClosed);
}

INSTANTIATE_TEST_SUITE_P(Clips, OpensEveryKind,
                         ::testing::Values(ClipCase{"grey_mpeg2.mpg", false}, ClipCase{"grey_mpeg1.mpg", false},
                                           ClipCase{"grey.avi", false}, ClipCase{"grey.wmv", false},
                                           ClipCase{"tone.wav", true}));

TEST_F(ClipPlaybackTest, PauseAndStepsShowTheExpectedPictures) {
  ASSERT_TRUE(player_->Open(Media("grey.avi")));
  player_->Pause();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("grey.avi  (Paused)"));
  // Polls once so that the player knows the clip's length; without it SeekTo does nothing.
  player_->OnPositionTimer();
  // The middle of picture 12, 5000000 units or 0.5 s, so that a small rounding error cannot land
  // on a neighbour.
  player_->SeekTo(12 * kFrame + kFrame / 2);
  EXPECT_EQ(ShownPicture(), 12);
  player_->Step(-1);
  EXPECT_EQ(ShownPicture(), 11);
  player_->Step(-1);
  EXPECT_EQ(ShownPicture(), 10);
  player_->Step(1);
  EXPECT_EQ(ShownPicture(), 11);
  EXPECT_EQ(player_->state(), ClipEngine::kPaused);
}

// Pausing a playing clip leaves the picture on screen that the next step
// counts from: each step shows exactly the next picture.
class PausesAndSteps : public ClipPlaybackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PausesAndSteps, FromThePictureShownAtThePause) {
  ASSERT_TRUE(player_->Open(Media(GetParam())));
  RunUntil(500, [] { return false; });
  player_->Pause();
  // Pictures reach the window through the event loop, so it has to run before the picture on
  // screen is read.
  RunUntil(100, [] { return false; });
  const int paused = ShownPicture();
  // Shows that the clip really moved on before the pause; 500 ms is about 12 pictures.
  ASSERT_GT(paused, 3);
  for (int step = 1; step <= 3; ++step) {
    player_->Step(1);
    RunUntil(50, [] { return false; });
    EXPECT_EQ(ShownPicture(), paused + step) << "step " << step;
  }
  // Three steps forward and one back end at paused + 2.
  player_->Step(-1);
  EXPECT_EQ(ShownPicture(), paused + 2);
}

INSTANTIATE_TEST_SUITE_P(Clips, PausesAndSteps, ::testing::Values("grey.avi", "grey_mpeg2.mpg", "grey_mpeg1.mpg"));

TEST_F(ClipPlaybackTest, RateTwoDoublesThePositionSpeed) {
  ASSERT_TRUE(player_->Open(Media("grey.avi")));
  RunUntil(100, [] { return false; });
  ASSERT_TRUE(player_->FastForward(2.0f));
  EXPECT_EQ(player_->state(), ClipEngine::kScanning);
  // Polls after the rate change, so that the measured stretch holds no time at rate 1. position()
  // gives the value of the last poll, hence the second poll below.
  player_->OnPositionTimer();
  const qint64 start = player_->position();
  QElapsedTimer clock;
  clock.start();
  RunUntil(500, [] { return false; });
  player_->OnPositionTimer();
  // Dividing by 1e4 turns 100 ns units into milliseconds: 10000000 units are 1000 ms, and over 500
  // ms of real time the ratio is 2. The measured time is used because the wait may overrun.
  const double ratio = static_cast<double>(player_->position() - start) / 1e4 / static_cast<double>(clock.elapsed());
  EXPECT_NEAR(ratio, 2.0, 0.35);
  player_->Play();
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
}

// Fast Backward counts the position down on a clip whose demuxer sends
// the stream backwards, Play goes forward again at rate 1; on a program
// stream it does nothing.
TEST_F(ClipPlaybackTest, FastBackwardCountsDownWhereTheClipPlaysBackwards) {
  ASSERT_TRUE(player_->Open(Media("grey_mpeg2.mkv")));
  // Playing 1.2 s first leaves room for the 0.7 s of rewinding below without reaching the start,
  // where the player would pause.
  RunUntil(1200, [] { return false; });
  ASSERT_TRUE(player_->FastBackward(-1.0f));
  EXPECT_EQ(player_->state(), ClipEngine::kScanning);
  RunUntil(300, [] { return false; });
  player_->OnPositionTimer();
  const qint64 first = player_->position();
  const int firstPicture = ShownPicture();
  RunUntil(400, [] { return false; });
  player_->OnPositionTimer();
  // At rate -1, 400 ms should take off about 4000000 units; half of that is enough to pass.
  EXPECT_LT(player_->position(), first - 2000000);
  EXPECT_LT(ShownPicture(), firstPicture - 4);
  const qint64 turned = player_->position();
  player_->Play();
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  RunUntil(400, [] { return false; });
  player_->OnPositionTimer();
  EXPECT_GT(player_->position(), turned + 2000000);

  player_->Close();
  ASSERT_TRUE(player_->Open(Media("grey_mpeg2.mpg")));
  // A refusal leaves the clip playing rather than scanning.
  EXPECT_FALSE(player_->FastBackward(-1.0f));
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
}

// Rewinding stops at the clip's start: the first picture stays, paused,
// and the playlist does not move on; steps and Play then go forwards.
TEST_F(ClipPlaybackTest, FastBackwardPausesOnTheFirstPicture) {
  ASSERT_TRUE(player_->Open(Media("grey_mpeg2.mkv")));
  RunUntil(600, [] { return false; });
  ASSERT_TRUE(player_->FastBackward(-2.0f));
  // About 0.6 s of clip at rate -2 needs some 0.3 s; the 4 s are just an upper bound.
  ASSERT_TRUE(RunUntil(4000, [&] { return player_->state() == ClipEngine::kPaused; }));
  EXPECT_EQ(ShownPicture(), 0);
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("grey_mpeg2.mkv  (Paused)"));
  RunUntil(300, [] { return false; });
  // Command 40008, posted at a normal end to ask for the next entry, must not appear here.
  EXPECT_TRUE(host_.commands.empty());
  // 40029 steps forward and 40065 steps backward.
  player_->OnWindowCommand(40029);
  EXPECT_EQ(ShownPicture(), 1);
  player_->OnWindowCommand(40029);
  EXPECT_EQ(ShownPicture(), 2);
  player_->OnWindowCommand(40065);
  EXPECT_EQ(ShownPicture(), 1);
  player_->Play();
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  RunUntil(400, [] { return false; });
  EXPECT_GT(ShownPicture(), 4);
}

// Paused after playing backwards, Step Forward shows the next picture and
// Step Backward the one before.
TEST_F(ClipPlaybackTest, StepsAfterFastBackwardGoTheWayAsked) {
  ASSERT_TRUE(player_->Open(Media("grey_mpeg2.mkv")));
  RunUntil(1200, [] { return false; });
  ASSERT_TRUE(player_->FastBackward(-1.0f));
  RunUntil(300, [] { return false; });
  player_->Pause();
  const int paused = ShownPicture();
  // Leaves pictures before this one, so that the backward steps do not meet the clip's start.
  ASSERT_GT(paused, 5);
  // Forward means towards later pictures, although the clip was running backwards before the
  // pause.
  player_->OnWindowCommand(40029);
  EXPECT_EQ(ShownPicture(), paused + 1);
  player_->OnWindowCommand(40065);
  EXPECT_EQ(ShownPicture(), paused);
  player_->OnWindowCommand(40065);
  EXPECT_EQ(ShownPicture(), paused - 1);
  EXPECT_EQ(player_->state(), ClipEngine::kPaused);
}

TEST_F(ClipPlaybackTest, TheEndStopsAtTheStartAndAsksForTheNext) {
  ASSERT_TRUE(player_->Open(Media("grey.avi")));
  player_->OnPositionTimer();
  // 1.8 s into a clip of about 2 s, so the end comes after a short wait.
  player_->SeekTo(18000000);
  ASSERT_TRUE(RunUntil(4000, [&] { return !host_.commands.empty(); }));
  EXPECT_EQ(host_.commands, std::vector<int>{40008});
  EXPECT_EQ(player_->state(), ClipEngine::kStopped);
  // Stopping also rewinds, so the first picture is on screen again.
  EXPECT_EQ(ShownPicture(), 0);
}

TEST_F(ClipPlaybackTest, BadInputSaysSoAndLeavesNothingOpen) {
  QTemporaryDir dir;
  const QString noise = dir.filePath(QStringLiteral("noise.mpg"));
  QFile file(noise);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The fixed seed gives the same noise in each run.
  std::mt19937 random(7);
  QByteArray bytes(100000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  file.write(bytes);
  file.close();
  const QString text = QStringLiteral(
      "Solvanta+ cannot play the file.  The file is either corrupt or\n"
      "the player does not support the format you are trying to play.\n"
      "If you want more decoders, please visit our website.");
  // Three ways to fail: a file of noise, a file that does not exist, and a network source on the
  // local machine where no server is expected. Each has to give the same single message.
  for (const QString& target : {noise, dir.filePath(QStringLiteral("missing.avi")),
                                QStringLiteral("http://127.0.0.1:9/clip.mpg")}) {
    messages_.shown.clear();
    EXPECT_FALSE(player_->Open(target));
    ASSERT_EQ(messages_.shown.size(), 1u) << target.toStdString();
    EXPECT_EQ(messages_.shown[0].first, text);
    EXPECT_EQ(player_->state(), ClipEngine::kClosed);
  }
  // Still usable.
  EXPECT_TRUE(player_->Open(Media("tone.wav")));
}

}  // namespace
}  // namespace solvanta
