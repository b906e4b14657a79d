/*
 * Sends menu command numbers to a CDvdDialogRunner and checks what comes out at its two ends: the
 * questions put to the asker and the calls made on the host or the navigator. A test sets up the
 * fakes' state and the scripted answer, calls Run, then compares the recorded strings, so both
 * order and arguments count. Jumps, messages and the audio mix arrive at the host, while stream
 * and angle choices arrive at the navigator. The logs grow until a test clears them, so an
 * expectation may cover several Run calls.
 */
#include "player/dvd/dialogs/dialog_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/dvd/fake_navigator.h"
#include "player/dvd/info/name_tables.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

using Calls = std::vector<std::string>;

// Writes actions down as text, so one comparison checks which were made, with what arguments and
// in what order. The default state 4 lets the playback dialogs open and makes the parental one
// refuse.
struct FakeHost : DvdDialogHost {
  int state = 4;
  bool mixes = true;
  Calls calls;
  std::vector<std::vector<float>> mix;
  // Empty by default, which makes the runner fall back on the navigator's position; shownTitle
  // below works the same way.
  std::optional<DvdTimeCode> shownTime;
  int PlayerState() const override { return state; }
  std::optional<DvdTimeCode> ShownTime() const override { return shownTime; }
  std::optional<int> shownTitle;
  std::optional<int> ShownTitle() const override { return shownTitle; }
  QWidget* DialogOwner() override { return nullptr; }
  void ShowMessage(const QString& text, const QString& caption) override {
    calls.push_back("Message " + caption.toStdString() + ": " + text.toStdString());
  }
  void OperationProhibited() override { calls.push_back("Prohibited"); }
  void PlayChapterInTitle(int title, int chapter) override {
    calls.push_back("PlayChapterInTitle " + std::to_string(title) + " " + std::to_string(chapter));
  }
  void PlayAtTime(int h, int m, int s, int f) override {
    calls.push_back("PlayAtTime " + std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + "." +
                    std::to_string(f));
  }
  bool SetAudioMix(const std::vector<std::vector<float>>& matrix) override {
    calls.push_back("SetAudioMix");
    mix = matrix;
    return mixes;
  }
};

// Answers as scripted and remembers what each question showed.
struct FakeAsker : DvdDialogAsker {
  // Points at the fixture's log rather than holding one, because the runner owns the asker. The
  // log must outlive the runner.
  std::vector<std::string>* asked;
  std::optional<SubpictureChoice> subpicture;
  std::optional<int> audio, angle, chapter, level;
  std::optional<std::pair<int, int>> place;
  std::optional<DvdTimeCode> time;
  std::optional<uint32_t> karaoke;
  StreamList lastStreams;
  bool lastShown = false;
  DvdTimeCode lastTime;
  // Starts at -1 so that a 0 passed by the runner can be told from a time dialog that was never
  // opened.
  int lastTitleSeconds = -1;
  std::string lastKaraokeLabel;

  explicit FakeAsker(std::vector<std::string>* log) : asked(log) {}
  std::optional<SubpictureChoice> SubpictureStream(QWidget*, const StreamList& streams, bool shown) override {
    asked->push_back("subpicture");
    lastStreams = streams;
    lastShown = shown;
    return subpicture;
  }
  std::optional<int> AudioStream(QWidget*, const StreamList& streams) override {
    asked->push_back("audio");
    lastStreams = streams;
    return audio;
  }
  std::optional<int> Angle(QWidget*, int, int) override {
    asked->push_back("angle");
    return angle;
  }
  std::optional<int> Chapter(QWidget*, int chapters) override {
    asked->push_back("chapter of " + std::to_string(chapters));
    return chapter;
  }
  // Returns the scripted place without consulting the chapter count function, so a place the disc
  // lacks gets as far as the runner's own check.
  std::optional<std::pair<int, int>> TitleAndChapter(QWidget*, int titles, std::function<int(int)>) override {
    asked->push_back("title of " + std::to_string(titles));
    return place;
  }
  std::optional<DvdTimeCode> Time(QWidget*, DvdTimeCode current, int titleSeconds) override {
    asked->push_back("time");
    lastTime = current;
    lastTitleSeconds = titleSeconds;
    return time;
  }
  std::optional<uint32_t> KaraokeMode(QWidget*, const dvd::KaraokeAttributes& k, uint32_t) override {
    asked->push_back("karaoke");
    lastKaraokeLabel = std::string(dvd::KaraokeContentName(k.channelContents[2]));
    return karaoke;
  }
  std::optional<int> ParentalLevel(QWidget*, int) override {
    asked->push_back("parental");
    return level;
  }
};

// An empty optional plays the part of a lookup that failed. The stream and title arguments are
// ignored, so one value answers for whichever is asked about.
struct FakeInfo : dvd::DiscInfo {
  std::optional<dvd::AudioAttributes> audio;
  std::optional<dvd::KaraokeAttributes> karaoke;
  std::array<uint8_t, 16> Id() const override { return {}; }
  std::optional<dvd::AudioAttributes> Audio(const dvd::PlaybackPosition&, int) const override { return audio; }
  std::optional<dvd::KaraokeAttributes> Karaoke(const dvd::PlaybackPosition&, int) const override {
    return karaoke;
  }
  std::optional<dvd::VideoAttributes> Video(const dvd::PlaybackPosition&) const override { return std::nullopt; }
  std::optional<dvd::SubpictureAttributes> Subpicture(const dvd::PlaybackPosition&, int) const override {
    return std::nullopt;
  }
  dvd::DiscText Text() const override { return {}; }
  bool ChapterStart(int, int, int*, int*) const override { return false; }
  uint16_t parentalId = 0;
  std::optional<uint16_t> parentalMask;
  uint16_t TitleParentalId(int) const override { return parentalId; }
  std::optional<uint16_t> ParentalMask(int, int, uint16_t) const override { return parentalMask; }
};

// Starts in title 2, chapter 1, of a disc with two titles of three and five chapters, two audio
// streams and two subpicture streams.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    nav_.chaptersPerTitle = {{1, 3}, {2, 5}};
    nav_.position.domain = dvd::Domain::Title;
    nav_.position.title = 2;
    nav_.position.chapter = 1;
    // Times are in ticks of 1/90000 s: 3600 + 120 + 7 = 3727 s reads as 1:02:07. The length below
    // is 7200 s, or two hours.
    nav_.position.time90k = (3600 + 2 * 60 + 7) * int64_t{90000};
    nav_.position.length90k = 2 * 3600 * int64_t{90000};
    nav_.audioStreams = {{"en", dvd::AudioFormat::AC3, 2, 48000, 0}, {"fr", dvd::AudioFormat::MPEG1, 2, 48000, 0}};
    nav_.subpictureStreams = {{"en", 0}, {"de", 0}};
    auto asker = std::make_unique<FakeAsker>(&asked_);
    // The plain pointer is taken before ownership moves to the runner; it stays usable for
    // scripting answers as long as runner_ lives.
    asker_ = asker.get();
    runner_ = std::make_unique<CDvdDialogRunner>(nav_, &info_, host_, std::move(asker));
  }

  // The runner is declared last so that it is destroyed first, while the fakes and the log that it
  // and its asker refer to still exist.
  dvd::FakeNavigator nav_;
  FakeHost host_;
  FakeInfo info_;
  std::vector<std::string> asked_;
  FakeAsker* asker_ = nullptr;
  std::unique_ptr<CDvdDialogRunner> runner_;
};

// Run returns false for a command it does not handle. 40034 and 40036 sit on either side of 40035,
// which is handled.
TEST_F(Runner, OnlyItsOwnCommandsAreHandled) {
  for (const int command : {40001, 40022, 40034, 40036}) EXPECT_FALSE(runner_->Run(command)) << command;
  EXPECT_TRUE(asked_.empty());
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(Runner, WithoutAGraphNoChoiceDialogOpens) {
  // With state 0 the commands still return true: they count as handled although no question is
  // put.
  host_.state = 0;
  for (const int command : {40012, 40013, 40017, 40024, 40025, 40026}) EXPECT_TRUE(runner_->Run(command));
  EXPECT_TRUE(asked_.empty());
}

TEST_F(Runner, JumpsAreMadeOnlyForPlacesTheDiscHas) {
  struct Case {
    int command;
    std::optional<int> chapter;
    std::optional<std::pair<int, int>> place;
    std::optional<DvdTimeCode> time;
    Calls expected;
  };
  // Limits follow from the fixture. Title 2 has five chapters, so 5 passes and 6 fails; title 1
  // has three, so 1/4 fails; there is no title 3. Minutes and seconds stop at 59. The time 2:0:0
  // is 7200 s, equal to the title's length, and is refused because a jump must land before the
  // end.
  const Case cases[] = {
      {40024, 5, {}, {}, {"PlayChapterInTitle 2 5"}},
      {40024, 6, {}, {}, {}},
      {40024, 0, {}, {}, {}},
      {40024, std::nullopt, {}, {}, {}},
      {40026, {}, std::pair{2, 3}, {}, {"PlayChapterInTitle 2 3"}},
      {40026, {}, std::pair{1, 4}, {}, {}},
      {40026, {}, std::pair{3, 1}, {}, {}},
      {40025, {}, {}, DvdTimeCode{0, 0, 5, 0}, {"PlayAtTime 0:0:5.0"}},
      {40025, {}, {}, DvdTimeCode{1, 60, 0, 0}, {}},
      {40025, {}, {}, DvdTimeCode{1, 0, 60, 0}, {}},
      {40025, {}, {}, DvdTimeCode{2, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    host_.calls.clear();
    asker_->chapter = c.chapter;
    asker_->place = c.place;
    asker_->time = c.time;
    ASSERT_TRUE(runner_->Run(c.command));
    EXPECT_EQ(host_.calls, c.expected) << c.command;
  }
  // The log is not cleared between rows and each row asks one question, so entries 0 to 3 come
  // from the chapter rows and entry 4 from the first title row.
  EXPECT_EQ(asked_[0], "chapter of 5");
  EXPECT_EQ(asked_[4], "title of 2");
  // The runner leaves jumps to the host and does not move the navigator itself.
  EXPECT_TRUE(nav_.calls.empty());
}

TEST_F(Runner, TimeDialogOpensOnTheCurrentTime) {
  asker_->time = DvdTimeCode{1, 30, 7, 0};
  runner_->Run(40025);
  EXPECT_EQ(asker_->lastTime, (DvdTimeCode{1, 2, 7, 0}));
  EXPECT_EQ(asker_->lastTitleSeconds, 7200);
  EXPECT_EQ(host_.calls, Calls{"PlayAtTime 1:30:7.0"});

  // The player's own clock, where it has one, wins over the navigator's
  // (which runs ahead); the frames go back unchanged.
  host_.calls.clear();
  // Seven frames of reference would not show which clock was used, but eight seconds do: the
  // navigator still stands at 1:02:07.
  host_.shownTime = DvdTimeCode{1, 1, 59, 12};
  asker_->time = DvdTimeCode{1, 1, 30, 12};
  runner_->Run(40025);
  EXPECT_EQ(asker_->lastTime, (DvdTimeCode{1, 1, 59, 12}));
  EXPECT_EQ(host_.calls, Calls{"PlayAtTime 1:1:30.12"});

  // The navigator has read on into title 1 while title 2 is on screen: the
  // chapter dialog counts title 2's chapters and jumps in title 2; the time
  // dialog does not know title 2's length there.
  host_.calls.clear();
  asked_.clear();
  nav_.position.title = 1;
  host_.shownTitle = 2;
  // Chapter 4 exists in title 2 but not in title 1, which has three, so the jump passes only if
  // the title on screen is the one counted.
  asker_->chapter = 4;
  runner_->Run(40024);
  runner_->Run(40025);
  EXPECT_EQ(asked_, (std::vector<std::string>{"chapter of 5", "time"}));
  // A length of 0 means unknown and sets no upper limit, so the scripted 1:1:30.12 is still
  // played.
  EXPECT_EQ(asker_->lastTitleSeconds, 0);
  EXPECT_EQ(host_.calls, (Calls{"PlayChapterInTitle 2 4", "PlayAtTime 1:1:30.12"}));
  // The navigator's domain is still Title here, so it is the host's title 0 alone that keeps both
  // dialogs shut.
  host_.shownTitle = 0;  // a menu on screen
  asked_.clear();
  runner_->Run(40024);
  runner_->Run(40025);
  EXPECT_TRUE(asked_.empty());
  // Clears the host's answer so that the menu case below is decided by the navigator's own domain.
  host_.shownTitle = std::nullopt;
  nav_.position.title = 2;

  // In a menu there is no title time to move in.
  asked_.clear();
  nav_.position.domain = dvd::Domain::VideoManagerMenu;
  nav_.position.title = 0;
  runner_->Run(40025);
  runner_->Run(40024);
  EXPECT_TRUE(asked_.empty());
}

TEST_F(Runner, SubpictureChoiceSelectsTheStreamThenTheDisplay) {
  // Two streams, the first one current and shown; the dialog must open on exactly this.
  nav_.subpictures = {2, 0, true};
  asker_->subpicture = SubpictureChoice{1, false};
  runner_->Run(40012);
  EXPECT_EQ(asker_->lastStreams.names, (QStringList{"English", "German"}));
  EXPECT_EQ(asker_->lastStreams.current, 0);
  EXPECT_TRUE(asker_->lastShown);
  // One answer becomes two navigator calls. The stream changes even though the display is being
  // switched off, so it is the one seen when subpictures are next shown.
  EXPECT_EQ(nav_.calls, (Calls{"SelectSubpictureStream 1", "SetSubpicturesShown 0"}));
  EXPECT_FALSE(nav_.subpictures.shown);
  EXPECT_EQ(nav_.subpictures.current, 1);
}

TEST_F(Runner, StreamAndAngleChoices) {
  nav_.audio = {2, 0, true};
  asker_->audio = 1;
  runner_->Run(40013);
  EXPECT_EQ(asker_->lastStreams.names, (QStringList{"English", "French"}));
  nav_.angles = {3, 1, true};
  asker_->angle = 3;
  runner_->Run(40017);
  asker_->angle = 4;  // more than the disc has
  runner_->Run(40017);
  // Angles count from 1 and streams from 0. The answer 4 exceeds the three angles and leaves no
  // call behind.
  EXPECT_EQ(nav_.calls, (Calls{"SelectAudioStream 1", "SelectAngle 3"}));

  // One angle: nothing to choose, no dialog.
  asked_.clear();
  nav_.angles = {1, 1, true};
  runner_->Run(40017);
  EXPECT_TRUE(asked_.empty());

  // A change the disc forbids is reported.
  nav_.forbidden = dvd::Bit(dvd::UserOp::AudioStreamChange);
  asker_->audio = 0;
  // Makes the second stream current, so that the answer 0 asks for a real change.
  nav_.audio.current = 1;
  runner_->Run(40013);
  // Nothing cleared the host's log earlier in this test, so this also shows that the out-of-range
  // angle was dropped without a message.
  EXPECT_EQ(host_.calls, Calls{"Prohibited"});
}

TEST_F(Runner, KaraokeMixesOnlyKaraokeStreamsTheDiscLetsChange) {
  // The conditions are checked in a fixed order, and each of the next three runs gets one step
  // further: no audio attributes, then a stream that is not karaoke, then no karaoke attributes.
  runner_->Run(40035);
  info_.audio = dvd::AudioAttributes{};
  runner_->Run(40035);
  info_.audio->applicationMode = 1;
  // The channel count sets the width of the mix matrix, hence the five gains per row expected
  // below.
  info_.audio->channels = 5;
  runner_->Run(40035);
  EXPECT_EQ(host_.calls, (Calls{"Message Error!: GetAudioAttributes Failed",
                                "Message Error!: There is no karaoke data in this audio stream",
                                "Message Error!: GetKaraokeAttributes Failed"}));
  EXPECT_TRUE(asked_.empty());

  host_.calls.clear();
  info_.karaoke = dvd::KaraokeAttributes{};
  info_.karaoke->channelContents[2] = 0x41;
  // The prohibition is checked before the dialog opens, so the user is not asked for a choice that
  // could not be applied.
  nav_.forbidden = dvd::Bit(dvd::UserOp::KaraokeModeChange);
  runner_->Run(40035);
  EXPECT_EQ(host_.calls, Calls{"Prohibited"});
  EXPECT_TRUE(asked_.empty());

  host_.calls.clear();
  nav_.forbidden = 0;
  asker_->karaoke = 0x0404;  // "Channel 2"
  runner_->Run(40035);
  EXPECT_EQ(asker_->lastKaraokeLabel, "GuideVocal1");
  EXPECT_EQ(host_.calls, Calls{"SetAudioMix"});
  ASSERT_EQ(host_.mix.size(), 2u);
  // In 0x0404 the low byte has bit 2 set, which adds channel 2 to channel 0 on the left output.
  // Two sources share the output, so each gets 0.5.
  EXPECT_EQ(host_.mix[0], (std::vector<float>{0.5f, 0, 0.5f, 0, 0}));
  EXPECT_EQ(runner_->karaokeMode(), 0x0404u);

  // No box: the stream's own mix comes back.
  asker_->karaoke = 0;
  runner_->Run(40035);
  // Mode 0 is sent to the host as an empty matrix, not as one that passes the front pair through.
  EXPECT_TRUE(host_.mix.empty());
  EXPECT_EQ(runner_->karaokeMode(), 0u);

  // An output that cannot mix says so and keeps the mode.
  host_.calls.clear();
  host_.mixes = false;
  asker_->karaoke = 0x1010;
  runner_->Run(40035);
  EXPECT_EQ(host_.calls, (Calls{"SetAudioMix", "Message Error!: SelectKaraokeAudioPresentationMode Failed"}));
  EXPECT_EQ(runner_->karaokeMode(), 0u);
}

TEST_F(Runner, ParentalLevelOnlyWhileStopped) {
  asker_->level = 3;
  // These states each produce the refusal message and no question; states 2 and 3, used below,
  // count as stopped.
  for (const int state : {1, 4, 7}) {
    host_.state = state;
    runner_->Run(40014);
  }
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(host_.calls.size(), 3u);
  EXPECT_EQ(host_.calls[0],
            "Message Error: Can't change parental control level during playback. Please stop (twice) first.");
  host_.state = 2;
  runner_->Run(40014);
  EXPECT_EQ(runner_->parentalLevel(), 3);
  asker_->level = std::nullopt;  // cancelled
  host_.state = 3;
  runner_->Run(40014);
  EXPECT_EQ(runner_->parentalLevel(), 3);
}

TEST_F(Runner, TitlesTheParentalLevelForbidsAreNotPlayed) {
  info_.parentalId = 0x0002;
  // A title is allowed when its id and the mask for the chosen level share a bit. 0x0002 and
  // 0x0001 share none, so title 2 is forbidden; the mask 0x0003 at the end does include 0x0002.
  info_.parentalMask = 0x0001;
  asker_->place = std::pair{2, 3};
  asker_->chapter = 2;
  // No level chosen: nothing is restricted.
  EXPECT_TRUE(runner_->TitleAllowed(2));
  runner_->Run(40026);
  EXPECT_EQ(host_.calls, Calls{"PlayChapterInTitle 2 3"});

  host_.calls.clear();
  // The level can be set only while stopped, so the state goes to 2 for this one command and back
  // to 4 for the jumps.
  host_.state = 2;
  asker_->level = 4;
  runner_->Run(40014);
  host_.state = 4;
  EXPECT_FALSE(runner_->TitleAllowed(2));
  runner_->Run(40026);
  runner_->Run(40024);
  // Both jump commands are refused, with one message apiece and no play call between them.
  EXPECT_EQ(host_.calls, Calls(2, "Message Error: " + ParentalLevelTooLowMessage().text));

  info_.parentalMask = 0x0003;
  EXPECT_TRUE(runner_->TitleAllowed(2));
}

TEST_F(Runner, ViewsOfAStreamTheDiscLacksSayTheyFailed) {
  EXPECT_EQ(runner_->AudioAttributesView(), dvd::AudioAttributesFailedMessage());
  EXPECT_EQ(runner_->VideoAttributesView(), dvd::VideoAttributesFailedMessage());
  EXPECT_EQ(runner_->SubpictureAttributesView(), dvd::SubpictureAttributesFailedMessage());
  // The info pointer may be null: the views then give the same messages as when a lookup finds
  // nothing.
  CDvdDialogRunner withoutInfo(nav_, nullptr, host_, std::make_unique<FakeAsker>(&asked_));
  EXPECT_EQ(withoutInfo.TextInfo(), (dvd::InfoMessage{"There is no text on this disc", "No Text Present"}));
  withoutInfo.Run(40031);
  EXPECT_EQ(host_.calls, Calls{"Message Error!: GetAudioAttributes Failed"});
}

}  // namespace
}  // namespace solvanta
