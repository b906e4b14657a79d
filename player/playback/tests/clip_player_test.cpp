// CClipPlayer driven through a fake graph and a fake video window: opening,
// the transport states and captions, rates, steps, skips, the volume curve,
// balance, graph events, the command entry and the close order.
#include "player/playback/clip_player.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "player/playback/graph/fake_clip_graph.h"
#include "player/playback/message_box.h"
#include "player/playback/video/video_window.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

using graph::FakeClipGraph;
using Journal = std::vector<std::string>;

class FakeHost : public EngineHost {
 public:
  // app is declared before main, so the application exists before the widget is built.
  FakeHost() : app(testing::EnsureQtApp()), main(std::make_unique<QWidget>()) {}
  void PostCommand(int command) override { commands.push_back(command); }
  void PostUpdateStatus() override { ++statusUpdates; }
  const PlayerSettings& Settings() const override { return settings; }
  QWidget* MainWindow() override { return main.get(); }
  void HandleChar(QChar) override {}

  PlayerSettings settings;
  std::vector<int> commands;
  int statusUpdates = 0;
  QApplication& app;
  std::unique_ptr<QWidget> main;
};

// Records what the engine asks of its window into the shared journal.
class FakeWindow : public CVideoWindow {
 public:
  // The picture is copied when the window is made, so a later change to the fixture's picture_
  // reaches only windows made after it. The journal is held by reference and has to outlive the
  // window.
  FakeWindow(EngineHost& host, VideoWindowOwner& owner, Journal& journal, QImage picture)
      : CVideoWindow(host, owner), journal_(journal), picture_(std::move(picture)) {}
  // The fake graph needs no real sink, so no GStreamer element is made.
  GstElement* CreateVideoSink() override { return nullptr; }
  std::optional<QSize> VideoSize() const override { return QSize(320, 240); }
  QImage CurrentPicture() const override { return picture_; }
  void ShowStillImage(const QImage&) override { Log("ShowStillImage"); }
  bool SetVideoSize(int m, int d) override {
    Log("SetVideoSize " + std::to_string(m) + "/" + std::to_string(d));
    return true;
  }
  void ShowVideo() override { Log("ShowVideo"); }
  void EnterFullScreen() override {
    Log("EnterFullScreen");
    full_ = true;
  }
  void LeaveFullScreen() override {
    Log("LeaveFullScreen");
    full_ = false;
  }
  void ToggleFullScreen() override {
    Log("ToggleFullScreen");
    full_ = !full_;
  }
  bool IsFullScreen() const override { return full_; }
  // The result tells whether the window was full screen when it went down.
  bool TakeDown() override {
    Log("TakeDown");
    return full_;
  }
  // Kept out of the journal, so that the expected call lists do not depend on caption updates.
  void SetCaption(const QString& caption) override { caption_ = caption; }
  void StartTimer(int id, int ms) override { Log("StartTimer " + std::to_string(id) + " " + std::to_string(ms)); }
  void StopTimer(int id) override { Log("StopTimer " + std::to_string(id)); }
  // Just notes the request. Tests call OnGraphNotify themselves when events are to be handled.
  void PostGraphNotify() override { Log("PostGraphNotify"); }

  QString caption_;

 private:
  // Graph and window write to the same journal. The prefix tells them apart, and the shared list
  // lets a test check the order of calls across both.
  void Log(const std::string& call) const { journal_.push_back("window " + call); }
  Journal& journal_;
  QImage picture_;
  bool full_ = false;
};

class RecordingMessages : public MessageSink {
 public:
  void Show(const QString& text, const QString& caption) override {
    shown.push_back({text, caption});
    // Runs while the engine is still inside Show, as other code can while a modal box is open. The
    // function belongs to the recorder and not to the player, so it may delete the player.
    if (during) during();
  }
  std::vector<std::pair<QString, QString>> shown;
  std::function<void()> during;
};

class ClipPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakePlayer(false);
  }

  // Can be called again within a test: the new player is built first, then the assignment destroys
  // the old one.
  void MakePlayer(bool fullScreen) {
    CClipPlayer::Parts parts;
    parts.makeGraph = [this]() -> std::unique_ptr<graph::ClipGraph> {
      ++graphsMade_;
      // Each graph is a copy of prototype_. Answers wanted during Open have to be set on
      // prototype_ beforehand; changes through graph_ reach just the graph that is open.
      auto fake = std::make_unique<FakeClipGraph>(prototype_);
      fake->journal = &journal_;
      graph_ = fake.get();
      return fake;
    };
    parts.makeWindow = [this](EngineHost& host, VideoWindowOwner& owner) {
      auto window = std::make_unique<FakeWindow>(host, owner, journal_, picture_);
      window_ = window.get();
      return window;
    };
    parts.messages = &messages_;
    player_ = std::make_unique<CClipPlayer>(host_, fullScreen, std::move(parts));
  }

  // Opens a playing video clip and forgets what opening did.
  void OpenPlaying(const char* path = "/media/Clip.mpg") {
    // A failed ASSERT here leaves this helper but not the calling test, which then runs on.
    ASSERT_TRUE(player_->Open(QString::fromLatin1(path)));
    ASSERT_EQ(player_->state(), ClipEngine::kPlaying);
    journal_.clear();
  }

  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const auto& [text, caption] : messages_.shown) texts.push_back(text);
    return texts;
  }

  FakeHost host_;
  RecordingMessages messages_;
  FakeClipGraph prototype_;  // what each new graph answers
  Journal journal_;
  QImage picture_;
  FakeClipGraph* graph_ = nullptr;
  FakeWindow* window_ = nullptr;
  int graphsMade_ = 0;
  // Destroyed first, while the journal, the messages and the host that it refers to are still
  // there.
  std::unique_ptr<CClipPlayer> player_;
};

const QString kCannotPlay = QStringLiteral(
    "Solvanta+ cannot play the file.  The file is either corrupt or\n"
    "the player does not support the format you are trying to play.\n"
    "If you want more decoders, please visit our website.");
// Differs from kCannotPlay in one place: a single space, not two, after the first sentence. It is
// expected for clips that were tried with the Windows Media reader.
const QString kCannotPlayWindowsMedia = QStringLiteral(
    "Solvanta+ cannot play the file. The file is either corrupt or\n"
    "the player does not support the format you are trying to play.\n"
    "If you want more decoders, please visit our website.");

TEST_F(ClipPlayerTest, StartsClosedWithThePlayerCaption) {
  EXPECT_EQ(player_->state(), ClipEngine::kClosed);
  EXPECT_TRUE(player_->path().isEmpty());
  EXPECT_EQ(player_->Caption(), QStringLiteral("Solvanta+ Player"));
}

TEST_F(ClipPlayerTest, OpensAVideoClipAndRunsIt) {
  ASSERT_TRUE(player_->Open(QStringLiteral("/Media/My Clip.MPG")));
  EXPECT_EQ(graph_->renderedPath, QStringLiteral("/Media/My Clip.MPG"));
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  EXPECT_FALSE(player_->isAudioOnly());
  EXPECT_EQ(window_->caption_, QStringLiteral("My Clip.MPG  "));
  // The order counts: the window gets its size before it is shown, and the timer starts before the
  // graph runs.
  EXPECT_EQ(journal_, (Journal{"Render", "window SetVideoSize 1/1", "window ShowVideo", "window StartTimer 2 1000",
                               "Run"}));
  // Graph events reach the window from any thread as its message.
  ASSERT_TRUE(graph_->eventsWaiting);
  // The callback may come from a streaming thread, so it just posts a notification; the events
  // themselves are handled later in OnGraphNotify.
  graph_->eventsWaiting();
  EXPECT_EQ(journal_.back(), "window PostGraphNotify");
}

TEST_F(ClipPlayerTest, AudioOnlyClipHidesTheWindowAndRefusesPictureCommands) {
  // Set before Open, as the graph copies the prototype when it is made.
  prototype_.hasVideo = false;
  ASSERT_TRUE(player_->Open(QStringLiteral("/media/tone.wav")));
  EXPECT_TRUE(player_->isAudioOnly());
  EXPECT_FALSE(window_->isVisible());
  // Dropping what Open recorded makes the empty journal below speak for the refused commands
  // alone.
  journal_.clear();
  player_->ToggleFullScreen();
  player_->Step(1);
  EXPECT_FALSE(player_->Capture());
  EXPECT_TRUE(journal_.empty());
}

TEST_F(ClipPlayerTest, WindowsMediaGoesThroughTheReaderOnlyInOneCase) {
  struct Case {
    const char* path;
    bool reader;
  };
  // The extension counts when it is wholly upper or wholly lower case: WMV, wma and ASF go to the
  // reader, Wmv straight to Render.
  for (const Case& c : {Case{"/m/movie.WMV", true}, Case{"/m/movie.wma", true}, Case{"/m/a.ASF", true},
                        Case{"/m/movie.Wmv", false}, Case{"/m/movie.mpg", false}}) {
    journal_.clear();
    ASSERT_TRUE(player_->Open(QString::fromLatin1(c.path))) << c.path;
    const Journal expected = c.reader ? Journal{"RenderWithAsfReader", "Render"} : Journal{"Render"};
    // Compares just the start of the journal; the calls after rendering are the subject of other
    // tests.
    EXPECT_EQ(Journal(journal_.begin(), journal_.begin() + static_cast<long>(expected.size())), expected) << c.path;
    player_->Close();
  }
}

TEST_F(ClipPlayerTest, FailedRenderShowsItsTextAndLeavesNothingOpen) {
  prototype_.renderResult = graph::kCannotRender;
  for (const auto& [path, text] : {std::pair{"/m/bad.mpg", kCannotPlay}, std::pair{"/m/bad.WMV", kCannotPlayWindowsMedia}}) {
    // Both recorders are emptied for each path, so the count of one message holds for that path
    // alone.
    messages_.shown.clear();
    journal_.clear();
    EXPECT_FALSE(player_->Open(QString::fromLatin1(path)));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].first, text);
    EXPECT_EQ(messages_.shown[0].second, QStringLiteral("Solvanta+"));
    EXPECT_EQ(player_->state(), ClipEngine::kClosed);
    EXPECT_TRUE(player_->path().isEmpty());
    EXPECT_TRUE(player_->isAudioOnly());
    // A failed open has to end the graph too, and the window goes last, after the graph that draws
    // into it.
    EXPECT_NE(std::find(journal_.begin(), journal_.end(), "Shutdown"), journal_.end());
    EXPECT_EQ(journal_.back(), "window TakeDown");
  }
}

TEST_F(ClipPlayerTest, FailedRunShowsItsResult) {
  prototype_.runResult = graph::kFail;
  EXPECT_FALSE(player_->Open(QStringLiteral("/m/clip.avi")));
  // A failed run names the call and its result in hex, unlike a failed render, which gets the
  // general text.
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("FAILED(hr=0x80004005) in pMC->Run()\n")});
  EXPECT_EQ(player_->state(), ClipEngine::kClosed);
}

TEST_F(ClipPlayerTest, DeletedWhileItsMessageIsUpTheOpenTouchesNothing) {
  prototype_.renderResult = graph::kCannotRender;
  // Deletes the player from inside its own Open, as can happen when the application closes while
  // the box is up.
  messages_.during = [this] { player_.reset(); };
  std::unique_ptr<CClipPlayer>* holder = &player_;
  // After Show returns, Open may not touch a member any more; it has to notice the deletion and
  // return false.
  EXPECT_FALSE((*holder)->Open(QStringLiteral("/m/bad.mpg")));
  EXPECT_EQ(player_, nullptr);
}

TEST_F(ClipPlayerTest, FullScreenPreferenceEntersAtOnceOrAfterTheRendererStarts) {
  // Replaces the player made in SetUp with one that prefers full screen.
  MakePlayer(true);
  ASSERT_TRUE(player_->Open(QStringLiteral("/m/clip.mpg")));
  // Here full screen is entered before the window is shown, so the clip never appears in a small
  // window first.
  EXPECT_EQ(journal_, (Journal{"Render", "window SetVideoSize 1/1", "window EnterFullScreen", "window ShowVideo",
                               "window StartTimer 2 1000", "Run"}));
  player_->Close();
  journal_.clear();
  ASSERT_TRUE(player_->Open(QStringLiteral("/m/clip.AVI")));
  // For an AVI clip the window is shown normally and timer 4 is started for 500 ms once the graph
  // runs; full screen is not entered during Open.
  EXPECT_EQ(journal_, (Journal{"Render", "window SetVideoSize 1/1", "window ShowVideo", "window StartTimer 2 1000",
                               "Run", "window StartTimer 4 500"}));
}

TEST_F(ClipPlayerTest, FullScreenAtCloseCarriesOverToTheNextClip) {
  OpenPlaying();
  EXPECT_FALSE(player_->isFullScreen());
  // 40016 toggles full screen.
  player_->OnWindowCommand(40016);
  EXPECT_TRUE(player_->isFullScreen());
  player_->Close();
  // The player has to remember this itself, since the window is taken down by Close.
  EXPECT_TRUE(player_->isFullScreen());
}

TEST_F(ClipPlayerTest, TransportFollowsTheStateTable) {
  OpenPlaying();
  player_->Pause();
  EXPECT_EQ(player_->state(), ClipEngine::kPaused);
  EXPECT_EQ(window_->caption_, QStringLiteral("Clip.mpg  (Paused)"));
  player_->Pause();  // already paused: the graph is not asked again
  player_->Play();
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  EXPECT_EQ(window_->caption_, QStringLiteral("Clip.mpg  "));
  player_->Stop();
  EXPECT_EQ(player_->state(), ClipEngine::kStopped);
  player_->Pause();  // stopped: nothing
  EXPECT_EQ(player_->state(), ClipEngine::kStopped);
  // The second Pause adds no entry. Play gives Run and SetRate 1, which also ends any scanning.
  // Stop halts the graph, seeks to 0 and pauses there, so the first picture shows while the state
  // is kStopped. The last Pause adds nothing.
  EXPECT_EQ(journal_, (Journal{"Pause", "Run", "SetRate 1", "window StopTimer 1", "Stop", "SeekTo 0", "Pause"}));
}

TEST_F(ClipPlayerTest, FailedTransportLeavesTheStateAlone) {
  OpenPlaying();
  graph_->pauseResult = graph::kFail;
  player_->Pause();
  // The state changes after the graph has agreed, so a refused pause leaves it at kPlaying, and no
  // message is shown.
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ClipPlayerTest, RatesAreAcceptedOnlyWhilePlayingAndWithTheRightSign) {
  OpenPlaying();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN fails every ordered comparison, so a check written as "refuse if rate <= 0" would let it
  // through; it has to be refused as well.
  for (float refused : {0.0f, -2.0f, nan}) EXPECT_FALSE(player_->FastForward(refused)) << refused;
  for (float refused : {0.0f, 2.0f, nan}) EXPECT_FALSE(player_->FastBackward(refused)) << refused;
  EXPECT_FALSE(player_->FastBackward(-2.0f));  // the graph cannot play backwards
  // None of the refused rates got as far as the graph.
  EXPECT_TRUE(journal_.empty());
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);

  EXPECT_TRUE(player_->FastForward(2.0f));
  EXPECT_EQ(player_->state(), ClipEngine::kScanning);
  EXPECT_FALSE(player_->FastForward(4.0f));  // a second one while scanning
  player_->Play();
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  player_->Pause();
  EXPECT_FALSE(player_->FastForward(2.0f));
  // One accepted rate, then Play as Run and SetRate 1, then Pause. The refused 4.0 and the attempt
  // while paused leave no trace.
  EXPECT_EQ(journal_, (Journal{"SetRate 2", "Run", "SetRate 1", "Pause"}));

  // Changed on the open graph, so the player has to ask at each request whether the clip can play
  // backwards, not once on opening.
  graph_->backwards = true;
  player_->Play();
  EXPECT_TRUE(player_->FastBackward(-0.5f));
  EXPECT_EQ(journal_.back(), "SetRate -0.5");
}

TEST_F(ClipPlayerTest, StepsPauseFirstAndNeedWhatTheyUse) {
  OpenPlaying();
  player_->Step(1);
  EXPECT_EQ(player_->state(), ClipEngine::kPaused);
  player_->Step(-1);
  player_->Step(3);  // only single steps
  // The first step pauses the playing clip; the second finds it paused and does not pause again;
  // Step(3) is ignored.
  EXPECT_EQ(journal_, (Journal{"Pause", "StepForward", "StepBackward"}));
  journal_.clear();
  // Without a picture duration a backward step has no distance to go, so it is refused before any
  // call to the graph.
  graph_->frameDuration = 0;
  player_->Step(-1);
  EXPECT_TRUE(journal_.empty());
}

TEST_F(ClipPlayerTest, SkipStaysInsideTheClip) {
  OpenPlaying();
  constexpr qint64 kSecond = 10000000;
  struct Case {
    qint64 position;
    qint64 length;
    int seconds;
    qint64 target;
  };
  const int most = std::numeric_limits<int>::max();
  // 5 s + 20 s gives 250000000 units; 5 s - 10 s is held at 0; 50 s + 20 s is held at the length
  // of 60 s. The largest int of seconds is about 2.1e16 units, which fits in 64 bits but not in
  // 32, so the sum has to be made in qint64.
  for (const Case& c : {Case{5 * kSecond, 60 * kSecond, 20, 25 * kSecond}, Case{5 * kSecond, 60 * kSecond, -10, 0},
                        Case{50 * kSecond, 60 * kSecond, 20, 60 * kSecond},
                        Case{5 * kSecond, 60 * kSecond, most, 60 * kSecond},
                        Case{5 * kSecond, 0, 20, 25 * kSecond},  // unknown length: no upper bound
                        Case{5 * kSecond, 0, -most, 0}}) {
    journal_.clear();
    graph_->position = c.position;
    graph_->stopPosition = c.length;
    player_->Skip(c.seconds);
    EXPECT_EQ(journal_, Journal{"SeekTo " + std::to_string(c.target)}) << c.seconds;
    // No poll ran here: Skip itself reads the current position from the graph, and position()
    // shows where the skip began, not its target.
    EXPECT_EQ(player_->position(), c.position);
  }
  journal_.clear();
  graph_->seekable = false;
  player_->Skip(20);
  EXPECT_TRUE(journal_.empty());
}

TEST_F(ClipPlayerTest, SeekNeedsAKnownLengthAndClampsToIt) {
  OpenPlaying();
  player_->SeekTo(100);  // the length is not known before the first poll
  EXPECT_TRUE(journal_.empty());
  graph_->stopPosition = 5000;
  // The poll brings the length of 5000, and from here on seeks go through.
  player_->OnPositionTimer();
  player_->SeekTo(-7);
  player_->SeekTo(2500);
  player_->SeekTo(9000);
  // -7 is raised to 0 and 9000 lowered to the length; 2500 passes unchanged.
  EXPECT_EQ(journal_, (Journal{"SeekTo 0", "SeekTo 2500", "SeekTo 5000"}));
}

TEST(VolumeCurve, LevelsForTrackbarFractions) {
  // Computed from the float fraction in extended precision and truncated
  // toward zero: 0.1f is a little above 0.1, so -4499.99.. becomes -4499.
  const std::vector<std::pair<double, int>> cases = {
      {0.0, -10000}, {0.005, -10000}, {0.02, -4900}, {0.1, -4499}, {0.2, -2399}, {0.35, -1950},
      {0.5, -1000},  {0.75, -500},    {1.0, 0},      {1.5, 0},     {-1.0, -10000},
      {std::nan(""), -10000}};
  // Values outside 0 to 1 are held at the ends: 1.5 gives 0 as 1.0 does, and -1.0 gives -10000.
  // NaN gives -10000 too, so a bad value is silent rather than loud.
  for (const auto& [fraction, level] : cases) {
    EXPECT_EQ(CClipPlayer::VolumeLevelForFraction(fraction), level) << fraction;
  }
}

TEST_F(ClipPlayerTest, MuteReturnsToTheLevelLastSetAndTheCaptionShowsSilence) {
  OpenPlaying();
  player_->SetVolume(0.0);
  EXPECT_EQ(player_->volumeLevel(), -10000);
  player_->ToggleMute();  // refreshes the caption
  EXPECT_EQ(window_->caption_, QStringLiteral("Clip.mpg (Muted) "));
  // A fraction of 0.75 is level -500, the level that has to come back when the mute ends.
  player_->SetVolume(0.75);
  player_->ToggleMute();
  EXPECT_EQ(graph_->volume, -10000);
  EXPECT_EQ(window_->caption_, QStringLiteral("Clip.mpg  "));
  player_->ToggleMute();
  EXPECT_EQ(graph_->volume, -500);
}

TEST_F(ClipPlayerTest, VolumeStepsClampAndSilentRenderersAreLeftAlone) {
  OpenPlaying();
  // The level is changed behind the player's back, so the step has to start from what the graph
  // reports. -50 is closer to the top than one step, so the result is held at 0; -9950 is held at
  // -10000 in the same way.
  graph_->volume = -50;
  player_->VolumeUp();
  EXPECT_EQ(graph_->volume, 0);
  graph_->volume = -9950;
  player_->VolumeDown();
  EXPECT_EQ(graph_->volume, -10000);
  EXPECT_EQ(player_->volumeLevel(), -10000);
  journal_.clear();
  graph_->volumeResult = graph::kNotImpl;
  player_->VolumeUp();
  player_->ToggleMute();
  EXPECT_TRUE(journal_.empty());
}

TEST_F(ClipPlayerTest, ChannelsFromTheWindowMenuAreRemembered) {
  OpenPlaying();
  // Each row is a menu command, the balance the graph should get and the choice the player should
  // remember.
  for (const auto& [command, balance, choice] : {std::tuple{40058, 10000, 1}, std::tuple{40059, -10000, -1},
                                                 std::tuple{40060, 0, 0}}) {
    player_->OnWindowCommand(command);
    EXPECT_EQ(graph_->balance, balance);
    EXPECT_EQ(player_->BalanceChoice(), choice);
  }
  player_->SetChannel(1);  // the main window's way: not remembered
  EXPECT_EQ(player_->BalanceChoice(), 0);
  // An unknown channel brings up a message and leaves the balance as it was, still 10000 from
  // SetChannel(1).
  player_->SetChannel(7);
  EXPECT_EQ(messages_.shown, (std::vector<std::pair<QString, QString>>{
                                 {QStringLiteral("unknown channel settings"), QStringLiteral("error")}}));
  EXPECT_EQ(graph_->balance, 10000);
}

TEST_F(ClipPlayerTest, EndOfClipStopsAndAsksForTheNextEntry) {
  OpenPlaying();
  // An event of another kind comes first, to show that it is passed over and does not end the
  // reading of the queue.
  graph_->events = {{graph::GraphEvent::kOther, {}}, {graph::GraphEvent::kComplete, {}}};
  player_->OnGraphNotify();
  EXPECT_EQ(player_->state(), ClipEngine::kStopped);
  // 40008 asks the host for the next entry.
  EXPECT_EQ(host_.commands, std::vector<int>{40008});
  // The same calls as for Stop, so an ended clip rests paused at its start.
  EXPECT_EQ(journal_, (Journal{"window StopTimer 1", "Stop", "SeekTo 0", "Pause"}));
  EXPECT_TRUE(graph_->events.empty());
}

TEST_F(ClipPlayerTest, EndOfClipWithRepeatStartsOver) {
  OpenPlaying();
  // 40048 turns repeat on.
  player_->OnWindowCommand(40048);
  EXPECT_TRUE(player_->repeat());
  graph_->events = {{graph::GraphEvent::kComplete, {}}};
  player_->OnGraphNotify();
  // Repeating is a seek alone: the graph is not stopped, and the host is not asked for another
  // entry.
  EXPECT_EQ(journal_, Journal{"SeekTo 0"});
  EXPECT_TRUE(host_.commands.empty());

  journal_.clear();
  // When the seek back fails the player falls back to stopping the clip; here that fails too, and
  // this second failure is the one reported.
  graph_->seekResult = graph::kFail;
  graph_->stopResult = graph::kFail;
  graph_->events = {{graph::GraphEvent::kComplete, {}}};
  player_->OnGraphNotify();
  EXPECT_EQ(journal_, (Journal{"SeekTo 0", "Stop"}));
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Failed(0x80004005) to stop media clip!\r\n")});
}

TEST_F(ClipPlayerTest, AnErrorWhilePlayingStopsTheClipAndSaysWhy) {
  OpenPlaying();
  // Two errors in one batch: the first stops the clip and is shown, the second brings no further
  // box.
  graph_->events = {{graph::GraphEvent::kError, QStringLiteral("Internal data stream error.")},
                    {graph::GraphEvent::kError, QStringLiteral("second")}};
  player_->OnGraphNotify();
  EXPECT_EQ(player_->state(), ClipEngine::kStopped);
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Internal data stream error.")});
  // An error does not move the playlist on, unlike the normal end of a clip.
  EXPECT_TRUE(host_.commands.empty());
}

TEST_F(ClipPlayerTest, PositionPollReadsBothTimesAndPostsTheStatus) {
  OpenPlaying();
  graph_->position = 1234;
  graph_->stopPosition = 5678;
  player_->OnPositionTimer();
  EXPECT_EQ(player_->position(), 1234);
  EXPECT_EQ(player_->stopPosition(), 5678);
  EXPECT_EQ(host_.statusUpdates, 1);
  // Without a position there is nothing new to report, so the failed poll posts no status and the
  // count stays at 1.
  graph_->positionResult = graph::kFail;
  player_->OnPositionTimer();
  EXPECT_EQ(host_.statusUpdates, 1);
}

TEST_F(ClipPlayerTest, CommandEntryUsesTheSettingsOfTheMoment) {
  OpenPlaying();
  // Changed after opening, so the player has to read the settings at each command and may not keep
  // a copy from Open.
  host_.settings.skipForward = 7;
  host_.settings.skipBackward = 3;
  host_.settings.fastForward = 4;
  graph_->position = 100000000;
  graph_->stopPosition = 900000000;
  // 7 s forward from 100000000 is 170000000. The next command goes 3 s back from there to
  // 140000000, as the fake's position follows the seek.
  player_->OnWindowCommand(40061);
  player_->OnWindowCommand(40062);
  // 40006 uses the fast forward setting of 4, and 40063 below plays at rate 0.5. Each is followed
  // by 40003, Play, because a new rate is refused while scanning.
  player_->OnWindowCommand(40006);
  player_->OnWindowCommand(40003);
  player_->OnWindowCommand(40063);
  player_->OnWindowCommand(40003);
  // Two steps, of which the first also pauses the clip, then the sizes 1/1, 1/2 and 2/1.
  for (int command : {40029, 40065, 40036, 40037, 40039}) player_->OnWindowCommand(command);
  EXPECT_EQ(journal_, (Journal{"SeekTo 170000000", "SeekTo 140000000", "SetRate 4", "Run", "SetRate 1",
                               "SetRate 0.5", "Run", "SetRate 1", "Pause", "StepForward", "StepBackward",
                               "window SetVideoSize 1/1", "window SetVideoSize 1/2", "window SetVideoSize 2/1"}));
  // These commands are not for the clip; they go on to the host with their numbers unchanged.
  for (int command : {40001, 40008, 40009, 40047}) player_->OnWindowCommand(command);
  EXPECT_EQ(host_.commands, (std::vector<int>{40001, 40008, 40009, 40047}));
}

TEST_F(ClipPlayerTest, CloseEndsEventsAndThePipelineBeforeTheWindowGoes) {
  OpenPlaying();
  player_->Close();
  // The graph is stopped and shut down first, so that no picture or event is still on its way to
  // the window when it is taken down.
  EXPECT_EQ(journal_, (Journal{"Stop", "Shutdown", "window TakeDown"}));
  EXPECT_EQ(player_->state(), ClipEngine::kClosed);
  EXPECT_TRUE(player_->path().isEmpty());
  EXPECT_TRUE(player_->isAudioOnly());
  // Operations on a closed engine do nothing.
  player_->Play();
  player_->OnGraphNotify();
  player_->OnPositionTimer();
  EXPECT_EQ(player_->state(), ClipEngine::kClosed);
}

class StillImageTest : public ClipPlayerTest {
 protected:
  void SetUp() override {
    // The base call comes first, as it builds the player.
    ClipPlayerTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }
  QTemporaryDir dir_;
};

TEST_F(StillImageTest, APictureIsShownWithoutAGraph) {
  const QString path = dir_.filePath(QStringLiteral("Photo.JPG"));
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::gray);
  ASSERT_TRUE(image.save(path, "JPG"));
  ASSERT_TRUE(player_->Open(path));
  EXPECT_TRUE(player_->isStillImage());
  EXPECT_FALSE(player_->isAudioOnly());
  // No graph was made, so the journal shows no rendering, no timer and no run, just the window
  // being filled, sized and shown.
  EXPECT_EQ(graphsMade_, 0);
  EXPECT_EQ(journal_, (Journal{"window ShowStillImage", "window SetVideoSize 1/1", "window ShowVideo"}));
  EXPECT_FALSE(player_->Capture());
}

TEST_F(StillImageTest, AnUnreadablePictureFailsLikeAnyClip) {
  const QString path = dir_.filePath(QStringLiteral("broken.gif"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Begins with the GIF signature but holds no picture data, so the file exists and still cannot
  // be loaded.
  file.write("GIF89a but nothing else");
  file.close();
  EXPECT_FALSE(player_->Open(path));
  // The user gets the same text as for a clip that cannot be rendered.
  EXPECT_EQ(Texts(), std::vector<QString>{kCannotPlay});
  EXPECT_EQ(player_->state(), ClipEngine::kClosed);
}

class CaptureTest : public ClipPlayerTest {
 protected:
  void SetUp() override {
    ClipPlayerTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    // Capture writes VideoImage.bmp to the current directory, so the whole process moves into the
    // temporary one for the test.
    QDir::setCurrent(dir_.path());
  }
  // Runs before dir_ is destroyed, so the process has left the directory when it is removed.
  void TearDown() override { QDir::setCurrent(previous_); }
  QTemporaryDir dir_;
  QString previous_;
};

TEST_F(CaptureTest, WritesTheShownPictureAndPlaysOn) {
  // Has to be set before opening, because the fake window copies the picture when it is made.
  picture_ = QImage(32, 24, QImage::Format_RGB32);
  picture_.fill(Qt::red);
  OpenPlaying();
  EXPECT_TRUE(player_->Capture());
  // The clip is playing again once the picture is written.
  EXPECT_EQ(player_->state(), ClipEngine::kPlaying);
  const QImage written(dir_.filePath(QStringLiteral("VideoImage.bmp")));
  EXPECT_EQ(written.size(), QSize(32, 24));
}

TEST_F(CaptureTest, WithoutAPictureSaysSoAndStaysPaused) {
  OpenPlaying();
  // picture_ was left null, so the window has nothing to give.
  EXPECT_FALSE(player_->Capture());
  // After a failure the clip stays paused, in contrast to the successful capture above.
  EXPECT_EQ(player_->state(), ClipEngine::kPaused);
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Failed to capture image!  hr=0x80004005")});
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("VideoImage.bmp"))));
}

}  // namespace
}  // namespace solvanta
