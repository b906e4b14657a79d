/*
 * Feeds a NavigatorPackReader from a fake navigator and checks the PackEvent each Next call hands
 * out. Events are queued first, then read back in the same order, so the tests need no disc. They
 * cover how values are translated, how long one call may go on without anything to report, and how
 * a failed read is passed on.
 */
#include "player/dvd/source/navigator_reader.h"

#include <gtest/gtest.h>

#include "player/dvd/fake_navigator.h"

namespace solvanta::dvd {
namespace {

TEST(NavigatorPackReader, EventsBecomeTheSourcesWithTheirValues) {
  FakeNavigator nav;
  NavEvent e;
  e.kind = NavEvent::Kind::Nop;  // not the source's: skipped, but observed
  nav.Push(e);
  e.kind = NavEvent::Kind::VtsChange;
  nav.Push(e);
  e.kind = NavEvent::Kind::SpuStreamChange;
  // Bit 7 is split off the stream number: 0x81 must arrive as stream 1 with shown false, while the
  // plain 2 below arrives as stream 2 with shown true.
  e.spu.physicalWide = 0x81;  // stream 1, forced subpictures only
  nav.Push(e);
  e.spu.physicalWide = 2;
  nav.Push(e);
  e.kind = NavEvent::Kind::AudioStreamChange;
  e.audio.physical = 1;
  nav.Push(e);
  e.kind = NavEvent::Kind::Highlight;
  e.highlight = {0, 3};  // hidden: no button
  nav.Push(e);
  e.highlight = {1, 3};
  nav.Push(e);
  e.kind = NavEvent::Kind::StillFrame;
  e.still.seconds = 255;
  nav.Push(e);
  e.kind = NavEvent::Kind::SpuClutChange;
  e.palette[15] = 0x00EB8080;
  nav.Push(e);
  std::vector<NavEvent::Kind> observed;
  NavigatorPackReader reader(nav, [&observed](const NavEvent& n) { observed.push_back(n.kind); });

  struct Expect {
    PackEvent::Kind kind;
    int stream, button, seconds;
    bool shown;
  };
  using K = PackEvent::Kind;
  // Nine events are pushed, the Nop yields no row, and the closing Stop was never pushed: it is
  // what the reader gives once the queue is used up. Fields that a kind does not use hold fillers
  // and are not compared.
  const Expect expected[] = {
      {K::DomainChange, -1, 0, 0, false},     {K::SpuStreamChange, 1, 0, 0, false}, {K::SpuStreamChange, 2, 0, 0, true},
      {K::AudioStreamChange, 1, 0, 0, false}, {K::Highlight, -1, 0, 0, false},
      {K::Highlight, -1, 3, 0, false},        {K::Still, -1, 0, 255, false},
      {K::SpuClutChange, -1, 0, 0, false},    {K::Stop, -1, 0, 0, false},
  };
  for (const Expect& x : expected) {
    // Fresh for each row, so a value left from the previous event cannot satisfy a check.
    PackEvent got;
    reader.Next(got);
    SCOPED_TRACE(static_cast<int>(x.kind));
    EXPECT_EQ(got.kind, x.kind);
    if (x.kind == K::SpuStreamChange || x.kind == K::AudioStreamChange) {
      EXPECT_EQ(got.stream, x.stream);
    }
    if (x.kind == K::SpuStreamChange) {
      EXPECT_EQ(got.shown, x.shown);
    }
    if (x.kind == K::Highlight) {
      EXPECT_EQ(got.button, x.button);
    }
    if (x.kind == K::Still) {
      EXPECT_EQ(got.seconds, x.seconds);
    }
    if (x.kind == K::SpuClutChange) {
      EXPECT_EQ(got.clut[15], 0x00EB8080u);
    }
  }
  // Must stop the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(observed.empty());
  EXPECT_EQ(observed.front(), NavEvent::Kind::Nop);
}

TEST(NavigatorPackReader, ALongRunOfTheNavigatorsOwnEventsHandsControlBack) {
  // A navigator that reports nothing for the source for a while (here 150
  // NOPs) must not keep the source's task inside one call: it could not
  // stop meanwhile.
  FakeNavigator nav;
  for (int i = 0; i < 150; ++i) nav.Push(NavEvent::Kind::Nop);
  nav.Push(NavEvent::Kind::HopChannel);
  NavigatorPackReader reader(nav);
  PackEvent got;
  int calls = 0;
  // Nothing means the call gave up its turn without an event, so the caller simply calls again.
  // The limit of 10 makes a reader that never gets to the jump fail rather than hang.
  do {
    reader.Next(got);
    ++calls;
  } while (got.kind == PackEvent::Kind::Nothing && calls < 10);
  EXPECT_EQ(got.kind, PackEvent::Kind::HopChannel);
  EXPECT_EQ(calls, 3);  // 64, 64, then 22 NOPs and the jump
}

TEST(NavigatorPackReader, ReadFailureIsAnErrorWithTheNavigatorsText) {
  FakeNavigator nav;
  // The fake's reads now fail, and its error text has to reach the event unchanged.
  nav.failReads = true;
  nav.error = "Could not read the disc.";
  NavigatorPackReader reader(nav);
  PackEvent got;
  reader.Next(got);
  EXPECT_EQ(got.kind, PackEvent::Kind::Error);
  EXPECT_EQ(got.text, "Could not read the disc.");
}

}  // namespace
}  // namespace solvanta::dvd
