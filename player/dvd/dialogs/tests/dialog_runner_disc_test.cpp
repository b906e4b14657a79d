// The jump dialogs with the real navigator on the authored menus disc, read
// block by block as the source's task reads them: where each answer lands.
#include <gtest/gtest.h>

#include <functional>

#include "player/dvd/dialogs/dialog_runner.h"
#include "player/dvd/navigator.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

using dvd::NavEvent;

// Makes the jumps as the engine does: the navigator call, then the end of a
// still the jump left behind.
class NavigatorHost : public DvdDialogHost {
 public:
  explicit NavigatorHost(dvd::Navigator& nav) : nav_(nav) {}
  // Neither of the stopped states 2 and 3.
  int PlayerState() const override { return 4; }
  QWidget* DialogOwner() override { return nullptr; }
  void ShowMessage(const QString&, const QString&) override {}
  void OperationProhibited() override {}
  void PlayChapterInTitle(int title, int chapter) override {
    // The still is ended only after an accepted jump; a refused one leaves it in place.
    if (nav_.PlayChapter(title, chapter) == dvd::NavStatus::kOk) nav_.StillSkip();
  }
  void PlayAtTime(int h, int m, int s, int) override {
    // The navigator takes 90 kHz ticks, so 5 seconds become 450000. Widening the hours first keeps
    // the product in 64 bits; in 32 it would overflow from about 6 hours 38 minutes. The frames
    // are dropped.
    if (nav_.PlayAtTime((int64_t{h} * 3600 + m * 60 + s) * 90000) == dvd::NavStatus::kOk) nav_.StillSkip();
  }
  bool SetAudioMix(const std::vector<std::vector<float>>&) override { return false; }

 private:
  dvd::Navigator& nav_;
};

// Stands in for the user: `place` and `time` are returned as the test last set them, and the other
// questions answer nothing, as a cancel does.
class Answering : public DvdDialogAsker {
 public:
  std::optional<std::pair<int, int>> place;
  std::optional<DvdTimeCode> time;
  std::optional<SubpictureChoice> SubpictureStream(QWidget*, const StreamList&, bool) override { return {}; }
  std::optional<int> AudioStream(QWidget*, const StreamList&) override { return {}; }
  std::optional<int> Angle(QWidget*, int, int) override { return {}; }
  std::optional<int> Chapter(QWidget*, int) override { return {}; }
  std::optional<std::pair<int, int>> TitleAndChapter(QWidget*, int, std::function<int(int)>) override {
    return place;
  }
  std::optional<DvdTimeCode> Time(QWidget*, DvdTimeCode, int) override { return time; }
  std::optional<uint32_t> KaraokeMode(QWidget*, const dvd::KaraokeAttributes&, uint32_t) override { return {}; }
  std::optional<int> ParentalLevel(QWidget*, int) override { return {}; }
};

// Reads blocks until `done` accepts an event; false when a read fails or 20000 blocks pass without
// a match, so a wrong jump cannot loop forever. `done` sees a Wait event before it is skipped.
bool ReadUntil(dvd::Navigator& nav, const std::function<bool(const NavEvent&)>& done) {
  uint8_t buffer[dvd::kBlockSize];
  NavEvent event;
  for (int i = 0; i < 20000; ++i) {
    if (!nav.NextBlock(buffer, event)) return false;
    if (done(event)) return true;
    if (event.kind == NavEvent::Kind::Wait) nav.WaitSkip();
  }
  return false;
}

TEST(DialogRunnerOnDisc, TitleChapterAndTimeLandWhereTyped) {
  testing::EnsureQtApp();
  std::string error;
  auto nav = dvd::OpenNavigator(SOLVANTA_TEST_DVDS_DIR "/menus", &error);
  ASSERT_TRUE(nav) << error;
  // Play up to the first still, so that the first jump starts from one and the host has a still to
  // end.
  ASSERT_TRUE(ReadUntil(*nav, [](const NavEvent& e) { return e.kind == NavEvent::Kind::StillFrame; }));
  NavigatorHost host(*nav);
  auto owned = std::make_unique<Answering>();
  // The runner takes ownership of the asker, so this reference is how the test changes answers
  // between runs; it holds as long as the runner lives.
  Answering& answers = *owned;
  CDvdDialogRunner runner(*nav, nullptr, host, std::move(owned));
  auto nextNavPackInTitle = [&] {
    return ReadUntil(*nav, [&](const NavEvent& e) {
      // Packets outside the title domain are passed over, so the position is looked at only once
      // playback is inside a title.
      return e.kind == NavEvent::Kind::NavPacket && nav->Position().domain == dvd::Domain::Title;
    });
  };

  answers.place = std::pair{2, 3};
  runner.Run(40026);
  ASSERT_TRUE(nextNavPackInTitle());
  EXPECT_EQ(nav->Position().title, 2);
  EXPECT_EQ(nav->Position().chapter, 3);

  // Return to the start of title 1, since the time jump below is expected to stay in the title
  // that is playing.
  answers.place = std::pair{1, 1};
  runner.Run(40026);
  ASSERT_TRUE(nextNavPackInTitle());
  ASSERT_EQ(nav->Position().title, 1);
  answers.time = DvdTimeCode{0, 0, 5, 0};
  runner.Run(40025);
  ASSERT_TRUE(nextNavPackInTitle());
  EXPECT_EQ(nav->Position().title, 1);
  // The landing point may lie up to a second either side: 450000 ticks are 5.0, and 4.0 to 6.0
  // passes.
  EXPECT_NEAR(static_cast<double>(nav->Position().time90k) / 90000, 5.0, 1.0);
}

}  // namespace
}  // namespace solvanta
