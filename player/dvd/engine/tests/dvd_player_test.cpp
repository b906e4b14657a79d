/*
 * Runs a CDvdPlayer against fakes for the disc, the pipeline, the window, the host and the message
 * boxes, and checks its state, the calls it made and the messages it showed. The factories given
 * to the player run during Open and leave raw pointers to the fakes they built, so a test uses
 * these only after an Open and while the player lives. Events reach the player by a direct post to
 * its queue or by reading packs through the pipeline's reader, and take effect in OnGraphNotify.
 * Time is a number the tests advance by hand.
 */
#include "player/dvd/engine/dvd_player.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "player/dvd/engine/tests/engine_fakes.h"
#include "player/dvd/fake_navigator.h"
#include "player/dvd/window/dvd_context_menu.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

using dvd::DvdEvent;
using dvd::FakeNavigator;
using dvd::NavStatus;

// A navigator whose end shows in the log.
class LoggedNavigator : public FakeNavigator {
 public:
  // Shares the log with the fake pipeline and window, so one list shows the order of calls and
  // teardown across all three.
  explicit LoggedNavigator(std::shared_ptr<dvd::Log> log) : log_(std::move(log)) {}
  ~LoggedNavigator() override { log_->push_back("navigator gone"); }

 private:
  std::shared_ptr<dvd::Log> log_;
};

// The switches below shape what the factories do. Set them before the Open they are meant for;
// hasAudioDecoder_ must be set even earlier, before MakePlayer.
class DvdPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    player_ = MakePlayer();
  }

  // The factories capture this and read refuseDisc_, graphError_ and decoderMissing_ each time
  // they run, so a test can change these between two opens of the same player.
  std::unique_ptr<CDvdPlayer> MakePlayer() {
    CDvdPlayer::Parts parts;
    parts.openNavigator = [this](const std::string& path, std::string* error) -> std::unique_ptr<dvd::Navigator> {
      // Recorded before the refusal, so a test can check the path of a disc that failed to open.
      openedPaths_.push_back(path);
      if (refuseDisc_) {
        *error = "no DVD-Video disc at " + path;
        return nullptr;
      }
      auto nav = std::make_unique<LoggedNavigator>(log_);
      // Title 1 has 12 chapters and title 2 has 3. ChapterKeysCountFromTheChapterShown relies on
      // 12 being the last chapter of title 1.
      nav->chaptersPerTitle = {{1, 12}, {2, 3}};
      nav->position.domain = dvd::Domain::Title;
      nav->position.title = 1;
      nav->position.chapter = 1;
      // One hour in 90 kHz ticks: 3600 * 90000 = 324000000. The skip test clamps against this
      // length.
      nav->position.length90k = 3600LL * 90000;
      // Exactly one of the two streams is LPCM, so a decoder check that refuses LPCM yields one
      // failed stream.
      nav->audioStreams = {{"en", dvd::AudioFormat::AC3}, {"de", dvd::AudioFormat::LPCM}};
      nav->subpictureStreams = {{"en"}, {"fr"}};
      // Taken before ownership moves to the player. The pointer dangles once the player drops this
      // navigator, and the next successful open replaces it.
      nav_ = nav.get();
      return nav;
    };
    parts.makeGraph = [this](std::unique_ptr<dvd::PackReader> reader, GstElement*, std::string* error,
                             bool* decoderMissing) -> std::unique_ptr<dvd::DvdGraph> {
      // Both out parameters are written only on failure. decoderMissing selects between a general
      // pipeline error and the message about a missing DVD decoder.
      if (graphError_) {
        *error = "missing element audioconvert";
        *decoderMissing = decoderMissing_;
        return nullptr;
      }
      auto graph = std::make_unique<dvd::FakeGraph>(log_);
      // The fake pipeline keeps the reader, so a test can pull packs by hand in place of a running
      // source.
      graph->reader = std::move(reader);
      graph_ = graph.get();
      return graph;
    };
    parts.makeWindow = [this](EngineHost&, DvdWindowClient&) {
      auto window = std::make_unique<dvd::FakeWindow>(log_);
      window_ = window.get();
      return window;
    };
    // Copied here by value, unlike the switches read through this. Changing hasAudioDecoder_ later
    // has no effect on a player that already exists.
    parts.hasAudioDecoder = hasAudioDecoder_;
    parts.messages = &messages_;
    // Reads now_ afresh at each call, so adding to now_ moves the player's clock at once.
    parts.nowMs = [this] { return now_; };
    return std::make_unique<CDvdPlayer>(host_, std::move(parts));
  }

  // Opens and plays: state 4 with a clean log.
  void OpenAndPlay() {
    ASSERT_TRUE(player_->Open(QStringLiteral("/discs/menus/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_TRUE(player_->PlayDvd());
    // Drops the "Show" and "Run" entries that starting playback leaves, so a test can compare the
    // whole log with just the calls it caused.
    log_->clear();
  }

  // Posts the whole batch before the single notification, so the events are handled in order by
  // one pass over the queue. Events built without a due time take effect before this returns,
  // unless a message box callback steps in.
  void Deliver(std::vector<DvdEvent> events) {
    for (DvdEvent& e : events) player_->events().Post(std::move(e));
    player_->OnGraphNotify();
  }

  std::shared_ptr<dvd::Log> log_ = std::make_shared<dvd::Log>();
  dvd::FakeHost host_;
  dvd::RecordingMessages messages_;
  std::vector<std::string> openedPaths_;
  // Milliseconds. The start value has no meaning of its own; tests work with differences from it.
  int64_t now_ = 1000;
  bool refuseDisc_ = false;
  bool graphError_ = false;
  bool decoderMissing_ = false;
  // While this stays null, Open raises no question about audio streams in these tests.
  bool (*hasAudioDecoder_)(dvd::AudioFormat) = nullptr;
  FakeNavigator* nav_ = nullptr;
  dvd::FakeGraph* graph_ = nullptr;
  dvd::FakeWindow* window_ = nullptr;
  // Declared last so that it is destroyed first: its teardown still writes to the log, and its
  // factories and clock refer to this fixture.
  std::unique_ptr<CDvdPlayer> player_;
};

// --- opening -------------------------------------------------------------------

TEST_F(DvdPlayerTest, OpenBuildsEverythingAndStopsAtTheDiscStart) {
  ASSERT_TRUE(player_->Open(QStringLiteral("/discs/menus/VIDEO_TS/VIDEO_TS.IFO")));
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kStoppedAfterDirectory);
  EXPECT_TRUE(messages_.shown.empty());
  ASSERT_TRUE(player_->PlayDvd());
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kPlaying);
  // Open itself logs nothing, and the window is shown before the pipeline runs.
  EXPECT_EQ(*log_, (dvd::Log{"Show", "Run"}));
}

TEST_F(DvdPlayerTest, ARefusedDiscFailsTheOpenWithTheWholePath) {
  refuseDisc_ = true;
  // The path is 7 + 300 + 13 = 320 characters long, so a fixed-size path buffer on the way to the
  // navigator would show up as a cut.
  const QString longPath = QStringLiteral("/media/") + QString(300, u'x') + QStringLiteral("/VIDEO_TS.IFO");
  EXPECT_FALSE(player_->Open(longPath));
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kNoGraph);
  ASSERT_EQ(openedPaths_.size(), 1u);
  EXPECT_EQ(openedPaths_[0], longPath.toStdString());
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].caption, QStringLiteral("RenderDvdVideoVolume Failed!"));
  // The fake's error ends with the path, so this holds only if the message carries the error text
  // through to its last character.
  EXPECT_TRUE(messages_.shown[0].text.endsWith(QStringLiteral("VIDEO_TS.IFO")));
  // Nothing stays open: Play has nothing to run.
  EXPECT_FALSE(player_->PlayDvd());
}

TEST_F(DvdPlayerTest, AMissingVideoDecoderSaysSoAndTearsDown) {
  graphError_ = true;
  decoderMissing_ = true;
  EXPECT_FALSE(player_->Open(QStringLiteral("/discs/menus")));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].caption, QStringLiteral("Can't initialize the DVD function"));
  EXPECT_TRUE(messages_.shown[0].text.startsWith(QStringLiteral("The Solvanta+ could not locate a DVD decoder")));
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kNoGraph);
  // The window already exists when the pipeline fails, so a failed Open has to take it down again.
  EXPECT_NE(std::find(log_->begin(), log_->end(), "window down"), log_->end());
}

TEST_F(DvdPlayerTest, AMissingAudioDecoderAsksBeforePlayingOn) {
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    hasAudioDecoder_ = [](dvd::AudioFormat f) { return f != dvd::AudioFormat::LPCM; };
    // The player from SetUp was built without a decoder check, so each pass needs a new one, built
    // after the check is set.
    player_ = MakePlayer();
    messages_.shown.clear();
    messages_.answer = answer;
    // Open returns the user's answer: Yes keeps the disc and stops at its start, No tears
    // everything down and leaves no graph.
    EXPECT_EQ(player_->Open(QStringLiteral("/discs/menus")), answer);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].caption, QStringLiteral("Warning"));
    // The one failed stream is the LPCM one; the AC3 stream passes the check and is not listed.
    EXPECT_EQ(messages_.shown[0].text,
              QStringLiteral("* 1 out of 5 DVD-Video streams failed to render properly\n    - audio stream\n"
                             "\n\nDo you still want to continue?"));
    EXPECT_EQ(player_->playerState(), answer ? CDvdPlayer::kStoppedAfterDirectory : CDvdPlayer::kNoGraph);
  }
}

TEST_F(DvdPlayerTest, TeardownEndsThePipelineBeforeTheWindowAndTheNavigator) {
  OpenAndPlay();
  player_.reset();
  // The pipeline owns the reader, and the reader takes its data from the navigator, so the
  // navigator must outlive the pipeline.
  EXPECT_EQ(*log_, (dvd::Log{"graph gone", "window down", "navigator gone"}));
}

TEST_F(DvdPlayerTest, SetDirectoryStopsAndKeepsTheDiscWhenTheNewOneIsRefused) {
  OpenAndPlay();
  refuseDisc_ = true;
  EXPECT_FALSE(player_->SetDirectory(QStringLiteral("/nowhere")));
  // The path changes only after the new disc has opened; a refused one leaves the old path in
  // place.
  EXPECT_EQ(player_->path(), QStringLiteral("/discs/menus/VIDEO_TS/VIDEO_TS.IFO"));
  // The same player must accept another directory after a refusal, without being rebuilt.
  refuseDisc_ = false;
  EXPECT_TRUE(player_->SetDirectory(QStringLiteral("/discs/other")));
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kStoppedAfterDirectory);
  EXPECT_EQ(player_->path(), QStringLiteral("/discs/other"));
}

// --- events --------------------------------------------------------------------

TEST_F(DvdPlayerTest, DomainEventsSetAndClearTheMenuFlag) {
  OpenAndPlay();
  struct Case {
    dvd::Domain domain;
    bool inMenu;
  };
  // The expected flag flips at every step, starting from clear, so an event that did nothing would
  // fail its own case.
  const Case cases[] = {{dvd::Domain::VideoManagerMenu, true}, {dvd::Domain::Title, false},
                        {dvd::Domain::TitleSetMenu, true},     {dvd::Domain::FirstPlay, false},
                        {dvd::Domain::VideoManagerMenu, true}, {dvd::Domain::Stop, false}};
  for (const Case& c : cases) {
    // The domain travels as a plain integer in the event's first value, hence the cast.
    Deliver({{dvd::kEventDomainChange, static_cast<int64_t>(c.domain), 0, {}}});
    EXPECT_EQ(player_->inMenu(), c.inMenu) << static_cast<int>(c.domain);
  }
}

TEST_F(DvdPlayerTest, TitleChapterStillAndTimeEvents) {
  OpenAndPlay();
  Deliver({{dvd::kEventTitleChange, 2, 0, {}}, {dvd::kEventChapterStart, 3, 0, {}}});
  EXPECT_EQ(player_->title(), 2);
  EXPECT_EQ(player_->chapter(), 3);

  // The first value decides whether a still begins: 0 leaves the flag clear although the event is
  // named StillOn, and 1 sets it.
  Deliver({{dvd::kEventStillOn, 0, 10, {}}});
  EXPECT_FALSE(player_->still());
  Deliver({{dvd::kEventStillOn, 1, 10, {}}});
  EXPECT_TRUE(player_->still());
  Deliver({{dvd::kEventStillOff, 0, 0, {}}});
  EXPECT_FALSE(player_->still());

  const int before = host_.statusUpdates;
  // 1:02:03 is 3600 + 120 + 3 = 3723 seconds; the 4 frames do not count towards the whole seconds.
  Deliver({{dvd::kEventCurrentTime, dvd::Hmsf{1, 2, 3, 4}.Packed(), 0, {}}});
  EXPECT_EQ(player_->GetCurrentTimeSeconds(), 3723);
  EXPECT_EQ(player_->hours(), 1);
  EXPECT_EQ(host_.statusUpdates, before + 1);
}

// Covers the full path: the navigator's position and events go through the reader into the
// player's queue, and OnGraphNotify applies them. Other tests post to the queue directly.
TEST_F(DvdPlayerTest, TheSourcesReadingDrivesTheEvents) {
  OpenAndPlay();
  dvd::PackEvent pack;
  nav_->position = {dvd::Domain::VideoManagerMenu, 0, 0, 0, 0, 0, 0};
  nav_->Push(dvd::NavEvent::Kind::VtsChange);
  nav_->Push(dvd::NavEvent::Kind::Block);
  // The VtsChange alone produces a DomainChange pack, because the position has moved to a menu
  // domain. The block comes out on the next call, so the change is seen before the data that
  // follows it.
  graph_->reader->Next(pack);
  EXPECT_EQ(pack.kind, dvd::PackEvent::Kind::DomainChange);
  graph_->reader->Next(pack);
  EXPECT_EQ(pack.kind, dvd::PackEvent::Kind::Block);
  player_->OnGraphNotify();
  EXPECT_TRUE(player_->inMenu());
  nav_->position = {dvd::Domain::Title, 2, 3, 1, 3, 0, 0};
  // A single cell change is enough to report domain, title and chapter, since all three are taken
  // from the position set above.
  nav_->Push(dvd::NavEvent::Kind::CellChange);
  graph_->reader->Next(pack);
  player_->OnGraphNotify();
  EXPECT_FALSE(player_->inMenu());
  EXPECT_EQ(player_->title(), 2);
  EXPECT_EQ(player_->chapter(), 3);
}

TEST_F(DvdPlayerTest, ARestartOfTheDiscDropsTheEventsOfWhatWasReadBefore) {
  OpenAndPlay();
  dvd::PackEvent pack;
  nav_->position = {dvd::Domain::Title, 1, 2, 1, 2, 90000 * 5, 0};
  nav_->Push(dvd::NavEvent::Kind::NavPacket);
  // Makes what is read now due 2000 ms later, so its events are still waiting in the queue when
  // the restart comes.
  graph_->delayMs = 2000;
  graph_->reader->Next(pack);
  // The reset stop restarts the disc on the source's task.
  graph_->reader->Restart();
  // Well past the 2000 ms delay: had the old events survived the restart, they would be handled
  // now and show chapter 2 at 5 seconds.
  now_ += 5000;
  player_->OnGraphNotify();
  EXPECT_EQ(player_->chapter(), 0);
  EXPECT_EQ(player_->GetCurrentTimeSeconds(), 0);
  // What the disc's start shows is reported again, even where it matches
  // what was read before the restart.
  nav_->Push(dvd::NavEvent::Kind::CellChange);
  graph_->delayMs = 0;
  graph_->reader->Next(pack);
  player_->OnGraphNotify();
  // The position never changed, so chapter 2 arrives only if the restart also cleared the memory
  // of what was last reported.
  EXPECT_EQ(player_->chapter(), 2);
}

TEST_F(DvdPlayerTest, ErrorsAreShownAndStopPlaybackSoPlayStartsAgain) {
  struct Case {
    int code;
    QString start;
  };
  const Case cases[] = {
      {1, QStringLiteral("An unexpected error (possibly incorrectly authored content)\nwas encountered.")},
      {3, QStringLiteral("This DVD-Video disc is incorrectly authored for version 1.0 of the DVD-Video format.")},
      {5, QStringLiteral("Player parental level is set lower than the lowest parental\n")},
      // Codes without a text of their own still stop and say so.
      {2, QStringLiteral("The DVD-Video disc reported error 2.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Opens the disc again on the same player, which replaces the pipeline and resets the state
    // that the previous case left behind.
    OpenAndPlay();
    messages_.shown.clear();
    Deliver({{dvd::kEventError, c.code, 0, {}}});
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(messages_.shown[0].text.startsWith(c.start)) << messages_.shown[0].text.toStdString();
    EXPECT_EQ(messages_.shown[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(messages_.shown[0].icon, dvd::DvdMessages::Icon::Information);
    // No "Pause" comes before the reset here, unlike StopDvd during playback, which logs "Pause"
    // and then "ResetStop".
    EXPECT_EQ(*log_, (dvd::Log{"ResetStop"}));
    EXPECT_EQ(player_->playerState(), CDvdPlayer::kStopped);
    log_->clear();
    EXPECT_TRUE(player_->PlayDvd());
    EXPECT_EQ(*log_, (dvd::Log{"Show", "Run"}));
  }
}

TEST_F(DvdPlayerTest, WarningsAreShownWithoutStopping) {
  OpenAndPlay();
  Deliver({{dvd::kEventWarning, 4, 0, {}}, {dvd::kEventWarning, 5, 0, {}}, {dvd::kEventWarning, 6, 0, {}},
           {dvd::kEventWarning, 9, 0, {}}});
  // Four warnings give three messages: codes 4, 5 and 6 have a text, and 9 is passed over
  // silently. An error code without its own text is shown all the same.
  ASSERT_EQ(messages_.shown.size(), 3u);
  EXPECT_EQ(messages_.shown[0].text,
            QStringLiteral("A file on the DVD disc could not be opened. Playback may not continue."));
  EXPECT_EQ(messages_.shown[1].text, QStringLiteral("Could not move to a different part of a file on the DVD disc. "
                                                    "Playback may not continue."));
  EXPECT_EQ(messages_.shown[2].text,
            QStringLiteral("Could not read part of a file on the DVD disc. Playback may not continue."));
  for (const auto& shown : messages_.shown) EXPECT_EQ(shown.caption, QStringLiteral("Warning"));
  EXPECT_TRUE(log_->empty());
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kPlaying);
}

TEST_F(DvdPlayerTest, APipelineFailureStopsAndSaysWhy) {
  OpenAndPlay();
  ASSERT_TRUE(graph_->onError);
  // Called the way the pipeline would report a failure. It wakes the window once, and the message
  // and the stop are checked after the notification has been handled.
  graph_->onError("Could not read block 1234 of the disc");
  EXPECT_EQ(window_->notifies, 1);
  player_->OnGraphNotify();
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kStopped);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_TRUE(messages_.shown[0].text.contains(QStringLiteral("Could not read block 1234")));
}

TEST_F(DvdPlayerTest, ADiscWithoutFirstPlayStartsTitleOneBeforeTheNextBlock) {
  OpenAndPlay();
  nav_->Push(dvd::NavEvent::Kind::NoFirstPlay);
  dvd::PackEvent pack;
  graph_->reader->Next(pack);
  // Started on the source's task, before the reader read on to the end.
  EXPECT_EQ(nav_->calls, (std::vector<std::string>{"PlayTitle 1"}));
  player_->OnGraphNotify();
  EXPECT_EQ(host_.prohibited, 0);

  // With title play forbidden the automatic start of title 1 is refused, and the host hears of it
  // once the notification has been handled.
  nav_->forbidden = dvd::Bit(dvd::UserOp::TitlePlay);
  nav_->Push(dvd::NavEvent::Kind::NoFirstPlay);
  graph_->reader->Next(pack);
  player_->OnGraphNotify();
  EXPECT_EQ(host_.prohibited, 1);
}

TEST_F(DvdPlayerTest, ARefusedParentalChangeStopsPlayback) {
  OpenAndPlay();
  messages_.answer = true;
  Deliver({{dvd::kEventParentalLevelChange, 0, 0, {}}});
  // The recorder keeps earlier messages, so the newest one is at the back.
  EXPECT_EQ(messages_.shown.back().text, QStringLiteral("Accept Parental Level Change Request?"));
  EXPECT_EQ(messages_.shown.back().caption, QStringLiteral("Accept Change?"));
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kPlaying);
  messages_.answer = false;
  Deliver({{dvd::kEventParentalLevelChange, 0, 0, {}}});
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kStopped);
}

TEST_F(DvdPlayerTest, EventsAreHandledOneAtATimeWhileABoxIsUp) {
  OpenAndPlay();
  std::vector<int> order;
  int nested = 0;
  // Runs while the recorded box counts as open, which stands in for the event loop of a real modal
  // box.
  messages_.whileShown = [&] {
    ++nested;
    // The box's event loop delivers the next notification: it must not
    // start a second loop over the queue.
    player_->events().Post({dvd::kEventChapterStart, 7, 0, {}});
    player_->OnGraphNotify();
    order.push_back(player_->chapter());
  };
  // The warning opens the box, which queues chapter 7 behind chapter 2. The nested notification
  // returns without handling anything, so the box still sees chapter 0; then the outer loop
  // applies 2 and finally 7.
  Deliver({{dvd::kEventWarning, 6, 0, {}}, {dvd::kEventChapterStart, 2, 0, {}}});
  EXPECT_EQ(nested, 1);
  // Inside the box nothing else ran; afterwards the queue went on in order.
  EXPECT_EQ(order, (std::vector<int>{0}));
  EXPECT_EQ(player_->chapter(), 7);
  // The next batch wakes the window again.
  const int notifies = window_->notifies;
  player_->events().Post({dvd::kEventChapterStart, 3, 0, {}});
  EXPECT_EQ(window_->notifies, notifies + 1);
}

TEST_F(DvdPlayerTest, CloseDuringABoxEndsTheLoopWithoutTouchingTheEngine) {
  OpenAndPlay();
  // Destroys the player while its own OnGraphNotify is still on the call stack. After the box
  // returns, the loop must leave without reading a member or handling the chapter event that still
  // waits.
  messages_.whileShown = [&] { player_.reset(); };
  Deliver({{dvd::kEventError, 1, 0, {}}, {dvd::kEventChapterStart, 2, 0, {}}});
  EXPECT_EQ(player_, nullptr);
  // The engine went once, in order, while the box was up.
  EXPECT_EQ(std::count(log_->begin(), log_->end(), "graph gone"), 1);
}

// --- commands --------------------------------------------------------------------

struct Transition {
  // States appear as numbers: 1 is paused, 2 stopped, 4 playing, 5 stepped and 7 scanning.
  int from;
  // Must return true for the case to pass. Commands without a result are wrapped in a lambda that
  // supplies one.
  std::function<bool(CDvdPlayer&)> command;
  const char* name;
  int to;
  // The exact log of the command, in order. Stopping from playing or after a step pauses first,
  // while stopping when already stopped only resets.
  dvd::Log calls;
};

TEST_F(DvdPlayerTest, CommandStateTransitions) {
  const Transition cases[] = {
      {4, [](CDvdPlayer& p) { return p.PauseDvd(); }, "pause while playing", 1, {"Pause"}},
      {1, [](CDvdPlayer& p) { return p.PlayDvd(); }, "play after pause", 4, {"Show", "Run"}},
      {4, [](CDvdPlayer& p) { return p.StopDvd(); }, "stop while playing", 2, {"Pause", "ResetStop"}},
      {2, [](CDvdPlayer& p) { return p.StopDvd(); }, "stop when stopped", 2, {"ResetStop"}},
      {2, [](CDvdPlayer& p) { return p.PlayDvd(); }, "play when stopped", 4, {"Show", "Run"}},
      {2, [](CDvdPlayer& p) { return p.PauseDvd(); }, "pause when stopped", 2, {}},
      {4,
       [](CDvdPlayer& p) {
         p.ScanForward(2);
         return p.playerState() == 7;
       },
       "fast forward", 7, {"Scan 2.000000"}},
      {7,
       [](CDvdPlayer& p) {
         // Scanning backward uses the same state as forward; only the sign of the rate differs.
         p.ScanBackward(4);
         return p.playerState() == 7;
       },
       "fast backward while scanning", 7, {"Scan -4.000000"}},
      {7, [](CDvdPlayer& p) { return p.PlayDvd(); }, "play ends the scan", 4, {"Show", "Run"}},
      {2,
       [](CDvdPlayer& p) {
         p.ScanForward(2);
         return true;
       },
       "no scan when stopped", 2, {}},
      {4,
       [](CDvdPlayer& p) {
         p.StepForward();
         return true;
       },
       "step", 5, {"Pause", "StepFrame"}},
      {5, [](CDvdPlayer& p) { return p.PlayDvd(); }, "play after step", 4, {"Show", "Run"}},
      {5, [](CDvdPlayer& p) { return p.StopDvd(); }, "stop after step", 2, {"Pause", "ResetStop"}},
      {7, [](CDvdPlayer& p) { return p.PauseDvd(); }, "pause while scanning", 1, {"Pause"}},
  };
  for (const Transition& c : cases) {
    SCOPED_TRACE(c.name);
    // A new player for each case keeps scan rates and states from leaking into the next one.
    player_ = MakePlayer();
    OpenAndPlay();
    // Bring the engine to the starting state.
    if (c.from == 1) player_->PauseDvd();
    // OpenAndPlay has already reached state 4, so cases that start there need no further step.
    if (c.from == 2) player_->StopDvd();
    if (c.from == 5) player_->StepForward();
    if (c.from == 7) player_->ScanForward(2);
    ASSERT_EQ(player_->playerState(), c.from);
    // Removes the calls made to reach the starting state, leaving only those of the command under
    // test.
    log_->clear();
    EXPECT_TRUE(c.command(*player_));
    EXPECT_EQ(player_->playerState(), c.to);
    EXPECT_EQ(*log_, c.calls);
  }
}

TEST_F(DvdPlayerTest, FailingCallsLeaveTheStateAlone) {
  OpenAndPlay();
  // Makes the pipeline's calls fail. The player must take its new state only after the call has
  // succeeded, or it would claim to be paused while the disc plays on.
  graph_->ok = false;
  EXPECT_FALSE(player_->PauseDvd());
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kPlaying);
  player_->ScanForward(2);
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kPlaying);
  graph_->canStep = false;
  player_->StepForward();
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kPlaying);
}

TEST_F(DvdPlayerTest, PlayDuringAStillEndsIt) {
  OpenAndPlay();
  Deliver({{dvd::kEventStillOn, 1, 0xFFFFFFFF, {}}});
  EXPECT_TRUE(player_->PlayDvd());
  EXPECT_EQ(nav_->calls, (std::vector<std::string>{"StillSkip"}));
  // The pipeline is already running during a still, so "EndStill" takes the place of "Run". The
  // navigator is told separately, through StillSkip.
  EXPECT_EQ(*log_, (dvd::Log{"Show", "EndStill"}));
  EXPECT_FALSE(player_->still());
}

TEST_F(DvdPlayerTest, MenuKeysOpenAndLeaveMenus) {
  OpenAndPlay();
  EXPECT_TRUE(player_->ShowMenu(dvd::Menu::Root));
  EXPECT_TRUE(player_->inMenu());
  // The same key pressed inside a menu resumes the title instead of opening the menu again.
  EXPECT_TRUE(player_->ShowMenu(dvd::Menu::Root));
  EXPECT_FALSE(player_->inMenu());
  EXPECT_EQ(nav_->calls, (std::vector<std::string>{"ShowMenu 1", "Resume"}));

  // A resume that fails (nothing to resume) still clears the flag, so the
  // next key opens the menu again.
  player_->ShowMenu(dvd::Menu::Title);
  // Makes the navigator fail the Resume that the next key press asks for.
  nav_->result = NavStatus::kFailed;
  EXPECT_FALSE(player_->ShowMenu(dvd::Menu::Title));
  EXPECT_FALSE(player_->inMenu());
  nav_->result = NavStatus::kOk;
  nav_->calls.clear();
  EXPECT_TRUE(player_->ShowMenu(dvd::Menu::Title));
  EXPECT_EQ(nav_->calls, (std::vector<std::string>{"ShowMenu 0"}));
}

TEST_F(DvdPlayerTest, ARefusedOperationIsReportedToTheMainWindow) {
  OpenAndPlay();
  nav_->forbidden = dvd::Bit(dvd::UserOp::TitleMenu) | dvd::Bit(dvd::UserOp::NextProgram) |
                    dvd::Bit(dvd::UserOp::TitlePlay) | dvd::Bit(dvd::UserOp::ForwardScan);
  EXPECT_FALSE(player_->ShowMenu(dvd::Menu::Title));
  EXPECT_FALSE(player_->inMenu());
  player_->NextChapter();
  EXPECT_FALSE(player_->PlayTitle(2));
  player_->ScanForward(2);
  // One report for each refused call: the title menu, the next chapter, the title jump and the
  // scan.
  EXPECT_EQ(host_.prohibited, 4);
  EXPECT_EQ(player_->playerState(), CDvdPlayer::kPlaying);
}

TEST_F(DvdPlayerTest, ChapterAndTitleJumps) {
  OpenAndPlay();
  // No chapter event has arrived yet, so the chapter keys pass straight to the navigator's own
  // commands.
  player_->NextChapter();
  player_->PreviousChapter();
  EXPECT_TRUE(player_->PlayChapter(5));
  EXPECT_TRUE(player_->PlayTitle(2));
  player_->PlayChapterInTitle(2, 3);
  // 0:01:02 and 3 frames: 62 * 90000 + 3 * 3000 = 5589000 ticks, with 3000 ticks to a frame at 30
  // frames a second.
  player_->PlayAtTime(0, 1, 2, 3);
  EXPECT_EQ(nav_->calls, (std::vector<std::string>{"NextChapter", "PreviousChapter", "PlayChapter 1 5",
                                                   "PlayTitle 2", "PlayChapter 2 3",
                                                   "PlayAtTime " + std::to_string(62 * 90000 + 3 * 3000)}));
  // Chapter keys only while playing.
  player_->PauseDvd();
  nav_->calls.clear();
  player_->NextChapter();
  EXPECT_TRUE(nav_->calls.empty());
}

TEST_F(DvdPlayerTest, ChapterKeysCountFromTheChapterShown) {
  OpenAndPlay();
  // The navigator has read on into chapter 3 while chapter 2 is on screen.
  nav_->position.chapter = 3;
  Deliver({{dvd::kEventTitleChange, 1, 0, {}}, {dvd::kEventChapterStart, 2, 0, {}}});
  // Counted from chapter 2 on screen, the keys go to 3 and 1. Counting from the navigator's
  // position would give 4 and 2.
  player_->NextChapter();
  player_->PreviousChapter();
  Deliver({{dvd::kEventChapterStart, 12, 0, {}}});
  player_->NextChapter();  // the last chapter: the navigator's own rule
  // There is no chapter before 1 to jump to, so the key falls back to the navigator's own command.
  Deliver({{dvd::kEventChapterStart, 1, 0, {}}});
  player_->PreviousChapter();
  EXPECT_EQ(nav_->calls, (std::vector<std::string>{"PlayChapter 1 3", "PlayChapter 1 1", "NextChapter",
                                                   "PreviousChapter"}));
  nav_->calls.clear();
  nav_->forbidden = dvd::Bit(dvd::UserOp::NextProgram);
  Deliver({{dvd::kEventChapterStart, 2, 0, {}}});
  // Chapter 2 would lead to a PlayChapter call, yet the ban on NextProgram still applies: nothing
  // is sent, and the host is told once.
  player_->NextChapter();
  EXPECT_TRUE(nav_->calls.empty());
  EXPECT_EQ(host_.prohibited, 1);
}

TEST_F(DvdPlayerTest, EventsWaitUntilTheirPictureIsShown) {
  OpenAndPlay();
  // The last value is the due time on the player's clock. With now_ at 1000 these two fall due at
  // 1500 and 1900.
  player_->events().Post({dvd::kEventChapterStart, 2, 0, {}, now_ + 500});
  player_->events().Post({dvd::kEventChapterStart, 3, 0, {}, now_ + 900});
  player_->OnGraphNotify();
  EXPECT_EQ(player_->chapter(), 0);
  // Exactly the due time of the first event: it counts as due, while the second stays queued for
  // another 400 ms.
  now_ += 500;
  player_->OnGraphNotify();
  EXPECT_EQ(player_->chapter(), 2);
  now_ += 400;
  player_->OnGraphNotify();
  EXPECT_EQ(player_->chapter(), 3);
}

TEST_F(DvdPlayerTest, EventsWaitWhilePaused) {
  OpenAndPlay();
  // Due at 1500. The pause lasts from 1000 to 3000, so on resuming the due time moves by 2000 to
  // 3500: at 3499 the event still waits, and at 3500 it is handled.
  player_->events().Post({dvd::kEventChapterStart, 2, 0, {}, now_ + 500});
  player_->PauseDvd();
  now_ += 2000;
  player_->OnGraphNotify();
  EXPECT_EQ(player_->chapter(), 0);
  player_->PlayDvd();
  now_ += 499;
  player_->OnGraphNotify();
  EXPECT_EQ(player_->chapter(), 0);
  now_ += 1;
  player_->OnGraphNotify();
  EXPECT_EQ(player_->chapter(), 2);
}

TEST_F(DvdPlayerTest, SkipClampsToTheTitleAndMovesTheTimeOnlyWhenTheJumpWorked) {
  OpenAndPlay();
  struct Case {
    dvd::Hmsf now;
    int skip;
    int64_t target;
  };
  // 5 s - 10 s stops at 0, 5 s + 20 s gives 25 s, and 3590 s + 30 s = 3620 s is held at 3599 s,
  // the last whole second of the title.
  const Case cases[] = {
      {{0, 0, 5, 7}, -10, 0},
      {{0, 0, 5, 7}, 20, 25},
      {{0, 59, 50, 0}, 30, 3599},  // the title is one hour long
  };
  for (const Case& c : cases) {
    Deliver({{dvd::kEventCurrentTime, c.now.Packed(), 0, {}}});
    nav_->calls.clear();
    player_->Skip(c.skip);
    ASSERT_EQ(nav_->calls.size(), 1u);
    // The frames survive the skip and the clamp: the first case asks for 0 * 90000 + 7 * 3000 =
    // 21000 ticks.
    EXPECT_EQ(nav_->calls[0], "PlayAtTime " + std::to_string(c.target * 90000 + c.now.frames * 3000));
    EXPECT_EQ(player_->GetCurrentTimeSeconds(), c.target);
  }
  Deliver({{dvd::kEventCurrentTime, dvd::Hmsf{0, 0, 40, 0}.Packed(), 0, {}}});
  // The jump to 50 seconds is refused, so the time shown must stay at 40.
  nav_->result = NavStatus::kFailed;
  player_->Skip(10);
  EXPECT_EQ(player_->GetCurrentTimeSeconds(), 40);
}

TEST_F(DvdPlayerTest, VolumeCurveInHundredthsOfADecibel) {
  OpenAndPlay();
  // The levels run from -10000, which is -100 dB, to 0 for full volume; a fraction of 0.1 gives
  // -4500, or -45 dB.
  const std::pair<double, int> cases[] = {{0.005, -10000}, {0.1, -4500}, {0.3, -2100}, {1.0, 0}, {0.6, -800}};
  for (const auto& [fraction, level] : cases) {
    player_->SetVolume(fraction);
    EXPECT_EQ(graph_->volume, level) << fraction;
    // The saved level follows each change; muting must not lose it, since the level has to come
    // back afterwards.
    EXPECT_EQ(player_->savedVolume(), level);
  }
}

TEST_F(DvdPlayerTest, MuteAndVolumeSteps) {
  OpenAndPlay();
  player_->SetVolume(0.3);
  player_->ToggleMute();
  EXPECT_EQ(graph_->volume, -10000);
  player_->ToggleMute();
  EXPECT_EQ(graph_->volume, -2100);
  player_->VolumeUp();
  // One step is 500, or 5 dB: -2100 + 500 = -1600.
  EXPECT_EQ(graph_->volume, -1600);
  // Set on the pipeline directly, which shows that a step starts from the pipeline's current level
  // and not the saved one. -200 + 500 = 300 is held at 0.
  graph_->volume = -200;
  player_->VolumeUp();
  EXPECT_EQ(graph_->volume, 0);
  // The lower end is held too: -9800 - 500 = -10300 becomes -10000.
  graph_->volume = -9800;
  player_->VolumeDown();
  EXPECT_EQ(graph_->volume, -10000);
}

TEST_F(DvdPlayerTest, ChannelsSetTheBalance) {
  OpenAndPlay();
  const std::pair<int, int> cases[] = {{1, 10000}, {-1, -10000}, {0, 0}};
  for (const auto& [channel, balance] : cases) {
    player_->SetChannel(channel);
    EXPECT_EQ(graph_->balance, balance);
    EXPECT_EQ(player_->audioChannel(), channel);
  }
  // An arbitrary value that no channel setting produces, so any write of the balance for the
  // unknown channel 3 would be noticed.
  graph_->balance = 1234;
  player_->SetChannel(3);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, QStringLiteral("unknown channel settings"));
  EXPECT_EQ(messages_.shown[0].caption, QStringLiteral("error"));
  EXPECT_EQ(graph_->balance, 1234);
}

TEST_F(DvdPlayerTest, OverlayBrightnessNeedsTheColourControls) {
  OpenAndPlay();
  graph_->colourControls = false;
  player_->OverlayBrightness();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            QStringLiteral("Cannot get the IID_IMixerPinConfig2 interface.Sorry, can't control DVD color."));
  EXPECT_EQ(messages_.shown[0].caption, QStringLiteral("DVD Error!"));
  // The missing controls are found before anything is set, so no brightness call reaches the
  // pipeline.
  EXPECT_TRUE(log_->empty());
  graph_->colourControls = true;
  player_->OverlayBrightness();
  EXPECT_EQ(*log_, (dvd::Log{"Brightness 10000"}));
}

TEST_F(DvdPlayerTest, SubpicturesAndCaptions) {
  OpenAndPlay();
  EXPECT_TRUE(player_->HideSubpictures());
  EXPECT_FALSE(player_->subpicturesShown());
  player_->ShowSubpictureStream(1);
  EXPECT_TRUE(player_->subpicturesShown());
  // Choosing a stream first turns subpictures on again and then selects it, so the choice is
  // visible even after they were hidden.
  EXPECT_EQ(nav_->calls,
            (std::vector<std::string>{"SetSubpicturesShown 0", "SetSubpicturesShown 1", "SelectSubpictureStream 1"}));
  // A pipeline that cannot show captions leaves the flag as it was.
  EXPECT_FALSE(player_->ToggleClosedCaptions());
  EXPECT_FALSE(player_->ClosedCaptions());
  graph_->captions = true;
  EXPECT_TRUE(player_->ToggleClosedCaptions());
  EXPECT_TRUE(player_->ClosedCaptions());
}

TEST_F(DvdPlayerTest, ClosedCaptionsHaveOneFlagForBothWindows) {
  // The main window's command and the video window's menu switch the same
  // flag: each press turns the captions the other way, and the menu shows
  // what the last press did.
  OpenAndPlay();
  graph_->captions = true;
  // The same object seen through the interface, so both routes must end at one flag. The reference
  // stays valid across the later Open, which keeps the player object.
  DvdEngine& mainWindow = *player_;
  EXPECT_TRUE(mainWindow.ToggleClosedCaptions());
  EXPECT_TRUE(player_->MenuSnapshot().closedCaptions);
  player_->OnWindowCommand(40015);
  EXPECT_FALSE(mainWindow.ClosedCaptions());
  EXPECT_FALSE(player_->MenuSnapshot().closedCaptions);
  player_->OnWindowCommand(40015);
  EXPECT_TRUE(mainWindow.ClosedCaptions());
  EXPECT_TRUE(mainWindow.ToggleClosedCaptions());
  EXPECT_FALSE(player_->MenuSnapshot().closedCaptions);
  EXPECT_EQ(*log_, (dvd::Log{"Captions 1", "Captions 0", "Captions 1", "Captions 0"}));
  // The next disc's pipeline starts without captions, and so does the flag.
  EXPECT_TRUE(mainWindow.ToggleClosedCaptions());
  ASSERT_TRUE(player_->Open(QStringLiteral("/discs/menus/VIDEO_TS/VIDEO_TS.IFO")));
  EXPECT_FALSE(mainWindow.ClosedCaptions());
  EXPECT_FALSE(player_->MenuSnapshot().closedCaptions);
}

TEST_F(DvdPlayerTest, WindowCommandIdsFoldAndStayInTheirRanges) {
  OpenAndPlay();
  // An id is a base plus an index: 45300 + title, 45400 + chapter, 45100 + subpicture stream and
  // 45200 + audio stream. Titles and chapters count from 1, so 45300 and 45400 do nothing; streams
  // count from 0. Subpicture index 32 is refused while 63 is accepted.
  struct Case {
    int id;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {45301, {"PlayTitle 1"}},
      {45399, {"PlayTitle 99"}},
      {45300, {}},
      {45401, {"PlayChapter 1 1"}},
      {46399, {"PlayChapter 1 999"}},
      {45400, {}},
      {45100, {"SetSubpicturesShown 1", "SelectSubpictureStream 0"}},
      {45163, {"SetSubpicturesShown 1", "SelectSubpictureStream 63"}},
      {45132, {}},
      {45207, {"SelectAudioStream 7"}},
      {45208, {}},
      // Commands the main window handles itself.
      {40012, {}},
      {40014, {}},
      {40024, {}},
  };
  for (const Case& c : cases) {
    nav_->calls.clear();
    player_->OnWindowCommand(c.id);
    EXPECT_EQ(nav_->calls, c.calls) << c.id;
  }
}

TEST_F(DvdPlayerTest, WindowCommandsReachTheirOperations) {
  OpenAndPlay();
  host_.settings.skipForward = 20;
  player_->OnWindowCommand(40036);
  player_->OnWindowCommand(40037);
  player_->OnWindowCommand(40039);
  player_->OnWindowCommand(40016);
  player_->OnWindowCommand(40004);
  EXPECT_EQ(*log_, (dvd::Log{"Scale 1/1", "Scale 1/2", "Scale 2/1", "FullScreen 720", "Pause"}));
  player_->OnWindowCommand(40047);
  player_->OnWindowCommand(40001);
  // These two commands are handed on to the host, in order, instead of being carried out by the
  // player.
  EXPECT_EQ(host_.posted, (std::vector<int>{40047, 40001}));
  player_->OnWindowCommand(40073);
  EXPECT_EQ(player_->audioChannel(), 6);
}

TEST_F(DvdPlayerTest, NavigationKeysAndMouseDriveTheButtons) {
  OpenAndPlay();
  // Tests the release of the key: the arrow moves the button selection, and Return activates the
  // selected button.
  player_->HandleKeyUp(Qt::Key_Up);
  player_->HandleKeyUp(Qt::Key_Return);
  player_->SelectAtPosition(QPoint(100, 200));
  player_->ActivateAtPosition(QPoint(100, 200));
  EXPECT_EQ(nav_->calls, (std::vector<std::string>{"SelectButton dir 0", "ActivateButton", "SelectButtonAt 100 200",
                                                   "ActivateButtonAt 100 200"}));
  // An activation ends a still that waits for the user.
  EXPECT_EQ(std::count(log_->begin(), log_->end(), "EndStill"), 2);
  window_->fullScreen = true;
  player_->HandleKeyUp(Qt::Key_Escape);
  EXPECT_EQ(log_->back(), "LeaveFullScreen");
}

TEST_F(DvdPlayerTest, MenuSnapshotClampsCountsToTheCommandRanges) {
  OpenAndPlay();
  for (int t = 1; t <= 120; ++t) nav_->chaptersPerTitle[t] = 5;
  // Must follow the loop, which also gives title 1 its 5 chapters and would overwrite this count.
  nav_->chaptersPerTitle[1] = 2000;
  nav_->audio = {12, 1, true};
  nav_->audioStreams.assign(12, {"en", dvd::AudioFormat::AC3});
  nav_->subpictures = {40, 0, false};
  nav_->subpictureStreams.assign(40, {"en"});
  const DvdMenuSnapshot s = player_->MenuSnapshot();
  EXPECT_EQ(s.playerState, CDvdPlayer::kPlaying);
  // The limits match the ids in WindowCommandIdsFoldAndStayInTheirRanges: titles end at 45399,
  // chapters at 46399 and audio streams at 45207. A longer menu would offer entries whose ids
  // belong to another range or to none.
  EXPECT_EQ(s.titleCount, 99);
  EXPECT_EQ(s.chapterCount, 999);
  EXPECT_EQ(s.audio.size(), 8u);
  EXPECT_EQ(s.currentAudio, 1);
  EXPECT_EQ(s.subpictures.size(), 32u);
  // The navigator's last subpicture value is false, meaning not shown, and the snapshot carries it
  // inverted.
  EXPECT_TRUE(s.subpicturesDisabled);
  EXPECT_EQ(s.currentTitle, 1);
  EXPECT_EQ(s.subpictures[0].code, QStringLiteral("en"));
}

TEST_F(DvdPlayerTest, MenuLanguagesCarryTheirWindowsIdentifierForTheNameTable) {
  // A code the locale cannot name is named from the language table through
  // the identifier that goes with it; an unknown or missing code has none.
  OpenAndPlay();
  nav_->audio = {3, 0, true};
  nav_->audioStreams = {{"de", dvd::AudioFormat::AC3}, {"", dvd::AudioFormat::AC3}, {"zz", dvd::AudioFormat::AC3}};
  nav_->subpictures = {2, 0, true};
  // "FR" checks that upper case is accepted, and "e" that a code of one letter is treated as
  // unknown and not read past its end.
  nav_->subpictureStreams = {{"FR"}, {"e"}};
  const DvdMenuSnapshot s = player_->MenuSnapshot();
  ASSERT_EQ(s.audio.size(), 3u);
  ASSERT_EQ(s.subpictures.size(), 2u);
  EXPECT_EQ(s.audio[0].attributeLanguage, 1031);
  EXPECT_EQ(s.audio[1].attributeLanguage, 0);
  EXPECT_EQ(s.audio[2].attributeLanguage, 0);
  EXPECT_EQ(s.subpictures[0].attributeLanguage, 1036);
  EXPECT_EQ(s.subpictures[1].attributeLanguage, 0);
  // The code "qq" has no name, so the identifier 1031 that came with "de" supplies "German".
  EXPECT_EQ(StreamLanguageName({QStringLiteral("qq"), s.audio[0].attributeLanguage}), QStringLiteral("German"));
}

}  // namespace
}  // namespace solvanta
