/*
 * Checks how navigator events become player events, and the pieces that carry them between
 * threads. The translator tests set a position on FakeNavigator, feed one event at a time to
 * NavEventTranslator and read the resulting codes from a DvdEventQueue. Time comes from variables
 * the tests set, so pacing and delays are exact and need no sleeping. The two tests with real
 * threads cover the order of the queue and the locking of LockedNavigator. The rest check time
 * code arithmetic and the text of the render report.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "player/dvd/engine/dvd_events.h"
#include "player/dvd/engine/locked_navigator.h"
#include "player/dvd/engine/render_status.h"
#include "player/dvd/fake_navigator.h"

namespace solvanta::dvd {
namespace {

// Takes until the queue reports nothing left, using the form of Take without a clock. The returned
// order is the order of delivery, which the tests compare directly.
std::vector<DvdEvent> Drain(DvdEventQueue& queue) {
  std::vector<DvdEvent> out;
  DvdEvent e;
  while (queue.Take(e)) out.push_back(e);
  return out;
}

std::vector<int> Codes(const std::vector<DvdEvent>& events) {
  std::vector<int> codes;
  for (const DvdEvent& e : events) codes.push_back(e.code);
  return codes;
}

NavEvent Of(NavEvent::Kind kind) {
  NavEvent e;
  e.kind = kind;
  return e;
}

// The packed form holds the hours in the lowest byte and the frames in the highest, so 1:02:03
// frame 4 becomes 0x04030201. The total is 3600 + 120 + 3 = 3723 seconds. The extra 45000 ticks
// are half a second, which gives 15 frames and so pins a count of 30 to the second. Negative time
// is clamped to zero.
TEST(HmsfTest, PacksAsTheTimeCodeAndSplitsNinetyKilohertz) {
  const Hmsf t{1, 2, 3, 4};
  EXPECT_EQ(t.Packed(), 0x04030201u);
  const Hmsf back = Hmsf::FromPacked(t.Packed());
  EXPECT_EQ(back.TotalSeconds(), 3723);
  EXPECT_EQ(back.frames, 4);
  const Hmsf fromTicks = Hmsf::FromTime90k(3723LL * 90000 + 45000);
  EXPECT_EQ(fromTicks.hours, 1);
  EXPECT_EQ(fromTicks.minutes, 2);
  EXPECT_EQ(fromTicks.seconds, 3);
  EXPECT_EQ(fromTicks.frames, 15);
  EXPECT_EQ(Hmsf::FromTime90k(-5).TotalSeconds(), 0);
}

// The second post finds an event already waiting and must not wake again; one wake stands for the
// whole batch. After the queue has been drained the next post wakes once more, otherwise the
// consumer would miss it.
TEST(DvdEventQueueTest, WakesOncePerBatch) {
  DvdEventQueue queue;
  int wakes = 0;
  queue.SetWake([&] { ++wakes; });
  queue.Post({kEventTitleChange, 1, 0, {}});
  queue.Post({kEventChapterStart, 2, 0, {}});
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(Codes(Drain(queue)), (std::vector<int>{kEventTitleChange, kEventChapterStart}));
  queue.Post({kEventStillOff, 0, 0, {}});
  EXPECT_EQ(wakes, 2);
}

// The consumer polls while the producer is still posting, so takes and posts overlap. Param1
// carries the running number that proves nothing was lost, doubled or reordered.
TEST(DvdEventQueueTest, PostsFromAnotherThreadArriveInOrder) {
  DvdEventQueue queue;
  std::atomic<int> wakes = 0;
  queue.SetWake([&] { ++wakes; });
  std::thread producer([&] {
    for (int i = 0; i < 1000; ++i) queue.Post({kEventChapterStart, i, 0, {}});
  });
  std::vector<DvdEvent> got;
  while (got.size() < 1000) {
    DvdEvent e;
    if (queue.Take(e)) got.push_back(e);
  }
  producer.join();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(got[size_t(i)].param1, i);
  // The exact number of wakes depends on how the threads interleave, so just the lower bound can
  // be tested.
  EXPECT_GE(wakes.load(), 1);
}

class TranslatorTest : public ::testing::Test {
 protected:
  FakeNavigator nav_;
  DvdEventQueue queue_;
  int64_t now_ = 0;
  // Declared last because it is built from `nav_` and `queue_`, and members are initialised in
  // order of declaration. The clock lambda reads `now_` at each call, so a test moves time by
  // assigning to it.
  NavEventTranslator translator_{nav_, queue_, [this] { return now_; }};
};

// Entering title 2 yields three events in a fixed order: domain, title, chapter. Moving to chapter
// 2 adds a single chapter event, and the repeated cell change adds none, since the translator
// compares the position with what it last reported.
TEST_F(TranslatorTest, FollowsDomainTitleAndChapter) {
  nav_.position.domain = Domain::VideoManagerMenu;
  translator_.Observe(Of(NavEvent::Kind::VtsChange));
  nav_.position = {Domain::Title, 2, 1, 1, 1, 0, 0};
  translator_.Observe(Of(NavEvent::Kind::VtsChange));
  nav_.position.chapter = 2;
  translator_.Observe(Of(NavEvent::Kind::CellChange));
  translator_.Observe(Of(NavEvent::Kind::CellChange));  // nothing new
  const std::vector<DvdEvent> events = Drain(queue_);
  ASSERT_EQ(Codes(events), (std::vector<int>{kEventDomainChange, kEventDomainChange, kEventTitleChange,
                                              kEventChapterStart, kEventChapterStart}));
  EXPECT_EQ(events[0].param1, 2);
  EXPECT_EQ(events[1].param1, 4);
  EXPECT_EQ(events[2].param1, 2);
  EXPECT_EQ(events[3].param1, 1);
  EXPECT_EQ(events[4].param1, 2);
}

TEST_F(TranslatorTest, TimeIsPostedAtMostFourTimesASecondAndOnlyWhenItChanges) {
  nav_.position = {Domain::Title, 1, 1, 1, 1, 0, 0};
  translator_.Observe(Of(NavEvent::Kind::CellChange));
  // Discards what entering the title posted, so the loop below can insist that whatever arrives is
  // a time event.
  Drain(queue_);
  int posted = 0;
  // Ten NAV packs a second for three seconds, the title time moving with them.
  for (int i = 0; i < 30; ++i) {
    now_ = i * 100;
    // Each step adds 9000 ticks, a tenth of a second, to a start of 61 seconds. The last step, i =
    // 29, stands at 63.9 seconds, so just the whole seconds 61, 62 and 63 occur.
    nav_.position.time90k = static_cast<int64_t>(i) * 9000 + 90000 * 61;
    translator_.Observe(Of(NavEvent::Kind::NavPacket));
    for (const DvdEvent& e : Drain(queue_)) {
      ASSERT_EQ(e.code, kEventCurrentTime);
      ++posted;
    }
  }
  // One per second of title time (61, 62, 63), never more than the pace allows.
  EXPECT_EQ(posted, 3);
}

// A still is announced once however often it is asked for, and the next event of another kind ends
// it. The stop at the end therefore yields two events, the end of the second still and then the
// change to the Stop domain.
TEST_F(TranslatorTest, StillsAndTheEndOfTheProgram) {
  NavEvent still = Of(NavEvent::Kind::StillFrame);
  still.still.seconds = kInfiniteStill;
  translator_.Observe(still);
  translator_.Observe(still);  // the same still, asked again
  translator_.Observe(Of(NavEvent::Kind::NavPacket));
  nav_.button = 1;
  still.still.seconds = 5;
  translator_.Observe(still);
  translator_.Observe(Of(NavEvent::Kind::Stop));
  translator_.Observe(Of(NavEvent::Kind::NoFirstPlay));
  const std::vector<DvdEvent> events = Drain(queue_);
  ASSERT_EQ(Codes(events), (std::vector<int>{kEventStillOn, kEventStillOff, kEventStillOn, kEventStillOff,
                                              kEventDomainChange, kEventNoFirstPlay}));
  // Without buttons the user may end the still; a menu still waits for a button.
  EXPECT_EQ(events[0].param1, 1);
  EXPECT_EQ(events[0].param2, 0xFFFFFFFF);
  EXPECT_EQ(events[2].param1, 0);
  EXPECT_EQ(events[2].param2, 5);
  EXPECT_EQ(events[4].param1, static_cast<int>(Domain::Stop));
  // The translator itself answers a missing first-play chain by starting title 1. No other
  // operation is recorded, so the stills were reported without being skipped.
  EXPECT_EQ(nav_.calls, (std::vector<std::string>{"PlayTitle 1"}));
}

// Due time is the clock plus the delay at the moment of observing: 1000 + 2000 = 3000 for the
// first batch. The later chapter would be due at 1100 + 500 = 1600, but is held back to 3000 so
// that events cannot overtake each other.
TEST(TranslatorDelayTest, EventsAreDueWhenThePipelineHasShownWhatWasRead) {
  FakeNavigator nav;
  DvdEventQueue queue;
  int64_t now = 1000;
  int64_t delay = 2000;
  NavEventTranslator translator(nav, queue, [&] { return now; }, [&] { return delay; });
  nav.position = {Domain::Title, 1, 1, 1, 1, 0, 0};
  translator.Observe(Of(NavEvent::Kind::CellChange));
  now = 1100;
  delay = 500;  // less buffered now, yet never due before the earlier event
  nav.position.chapter = 2;
  translator.Observe(Of(NavEvent::Kind::CellChange));
  DvdEvent e;
  int64_t wait = 0;
  // One millisecond early nothing is handed out, and `wait` tells the caller how long to sleep:
  // 3000 - 2999 = 1.
  EXPECT_FALSE(queue.Take(e, 2999, &wait));
  EXPECT_EQ(wait, 1);
  ASSERT_TRUE(queue.Take(e, 3000, &wait));
  EXPECT_EQ(e.code, kEventDomainChange);
  // This one is the title change, which stands between the domain change and the first chapter
  // start; it is taken without a check.
  ASSERT_TRUE(queue.Take(e, 3000, &wait));
  ASSERT_TRUE(queue.Take(e, 3000, &wait));
  EXPECT_EQ(e.code, kEventChapterStart);
  EXPECT_EQ(e.param1, 1);
  ASSERT_TRUE(queue.Take(e, 3000, &wait));
  EXPECT_EQ(e.param1, 2);

  // A jump drops what was buffered: what is waiting is due at once.
  nav.position.chapter = 3;
  translator.Observe(Of(NavEvent::Kind::CellChange));
  EXPECT_FALSE(queue.Take(e, now, &wait));
  translator.Observe(Of(NavEvent::Kind::HopChannel));
  ASSERT_TRUE(queue.Take(e, now, &wait));
  EXPECT_EQ(e.param1, 3);
}

TEST(RenderStatusTest, ReportLinesInOrder) {
  RenderStatus s;
  EXPECT_EQ(RenderStatusReport(s), QString());
  s.streamsFailed = 2;
  s.streamsTotal = 5;
  s.failedStreams = RenderStatus::kAudio | RenderStatus::kSubpicture;
  s.videoPortError = QStringLiteral("overlay busy");
  s.volumeInvalid = true;
  // Both volume flags are set on purpose. The expected text has just the "invalid" line, so that
  // flag takes precedence over "not found".
  s.volumeNotFound = true;
  s.noLine21In = true;
  s.noLine21Out = true;
  EXPECT_EQ(RenderStatusReport(s),
            QStringLiteral("* 2 out of 5 DVD-Video streams failed to render properly\n"
                           "    - audio stream\n    - subpicture stream\n"
                           "* overlay busy\n"
                           "* Specified DVD-Video volume was invalid\n"
                           "* The video decoder doesn't produce closed caption data\n"
                           "* Decoded closed caption data not rendered properly\n"));
  // A limit of 10 gives 9 characters, so the limit counts one place more than the text may fill.
  EXPECT_EQ(RenderStatusReport(s, 10).size(), 9);
}

TEST(LockedNavigatorTest, CommandsFromAnotherThreadWaitForTheBlockBeingRead) {
  auto fake = std::make_unique<FakeNavigator>();
  // Ownership moves into the LockedNavigator below, so a plain pointer is kept for inspecting the
  // fake. It stays valid to the end because Replace hands the object back to `old`.
  FakeNavigator* inner = fake.get();
  for (int i = 0; i < 2000; ++i) inner->Push(NavEvent::Kind::Nop);
  LockedNavigator nav(std::move(fake));
  std::thread reader([&] {
    uint8_t block[kBlockSize];
    NavEvent e;
    for (int i = 0; i < 2000; ++i) {
      nav.NextBlock(block, e);
      nav.StillSkip();
    }
  });
  // The fake's call list is not thread-safe: without the lock the two
  // threads' calls are lost or corrupt it.
  for (int i = 0; i < 2000; ++i) nav.NextChapter();
  // The checks below reach the fake directly, past the lock, so the reader must have finished
  // first. The fake logs 2000 StillSkip and 2000 NextChapter calls, while NextBlock is not logged;
  // hence 4000.
  reader.join();
  EXPECT_EQ(inner->calls.size(), 4000u);
  EXPECT_TRUE(inner->script.empty());

  auto next = std::make_unique<FakeNavigator>();
  FakeNavigator* second = next.get();
  std::unique_ptr<Navigator> old = nav.Replace(std::move(next));
  EXPECT_EQ(old.get(), inner);
  nav.PlayTitle(3);
  EXPECT_EQ(second->calls, (std::vector<std::string>{"PlayTitle 3"}));
}

}  // namespace
}  // namespace solvanta::dvd
