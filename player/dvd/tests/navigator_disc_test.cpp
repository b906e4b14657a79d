// The navigators against discs authored at test time (make-test-dvds).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {
namespace {

namespace fs = std::filesystem;
using Kind = NavEvent::Kind;

const std::string kDiscs = SOLVANTA_TEST_DVDS_DIR;

// Pulls blocks the way the engine's reader task does: waits are skipped at
// once, the last NAV pack is kept as the one "on screen".
class Player {
 public:
  explicit Player(const std::string& disc) {
    std::string error;
    nav = OpenNavigator(disc, &error);
    EXPECT_TRUE(nav) << error;
  }

  // Reads until `match` accepts an event; false after `limit` events.
  bool Until(const std::function<bool(const NavEvent&)>& match, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (!nav->NextBlock(buffer, event)) {
        ADD_FAILURE() << "read error: " << nav->LastError();
        return false;
      }
      seen.push_back(event.kind);
      if (event.kind == Kind::Block) ++blocks;
      if (event.kind == Kind::NavPacket) {
        ++navPacks;
        std::copy(std::begin(buffer), std::end(buffer), navPack);
      }
      if (event.kind == Kind::Wait) nav->WaitSkip();
      if (match(event)) return true;
    }
    return false;
  }
  bool UntilKind(Kind kind, int limit = 20000) {
    return Until([kind](const NavEvent& e) { return e.kind == kind; }, limit);
  }
  // Runs to the first still of the current menu and points the button
  // operations at the NAV data shown with it.
  bool UntilStill() {
    if (!UntilKind(Kind::StillFrame)) return false;
    nav->SetShownNavPack(navPack);
    return true;
  }
  // After a jump: the first cell that starts in a title.
  bool UntilTitleCell() {
    return Until([this](const NavEvent& e) {
      return e.kind == Kind::CellChange && nav->Position().domain == Domain::Title;
    });
  }

  std::unique_ptr<Navigator> nav;
  uint8_t buffer[kBlockSize]{};
  uint8_t navPack[kBlockSize]{};
  NavEvent event;
  std::vector<Kind> seen;
  int blocks = 0;
  int navPacks = 0;
};

TEST(DvdnavDisc, FirstPlayReachesTheRootMenuWithTheDefaultButtonHighlighted) {
  Player p(kDiscs + "/menus");
  ASSERT_TRUE(p.nav);
  ASSERT_TRUE(p.UntilStill());
  EXPECT_EQ(p.event.still.seconds, kInfiniteStill);
  EXPECT_EQ(p.nav->Position().domain, Domain::TitleSetMenu);
  EXPECT_EQ(p.nav->CurrentButton(), 1);
  EXPECT_NE(std::find(p.seen.begin(), p.seen.end(), Kind::Highlight), p.seen.end());
  EXPECT_NE(std::find(p.seen.begin(), p.seen.end(), Kind::SpuClutChange), p.seen.end());
  // An infinite still stays until the user acts.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(p.nav->NextBlock(p.buffer, p.event));
    ASSERT_EQ(p.event.kind, Kind::StillFrame);
  }
}

TEST(DvdnavDisc, StreamChoiceDuringAMenuStillKeepsTheStill) {
  // libdvdnav ends any still when it runs a command, so the choice waits.
  Player p(kDiscs + "/menus");
  ASSERT_TRUE(p.nav && p.UntilStill());
  ASSERT_EQ(p.nav->Subpictures().count, 1);
  ASSERT_EQ(p.nav->SelectSubpictureStream(0), NavStatus::kOk);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(p.nav->NextBlock(p.buffer, p.event));
    ASSERT_EQ(p.event.kind, Kind::StillFrame) << "event " << i;
  }
  EXPECT_EQ(p.nav->Position().domain, Domain::TitleSetMenu);
}

TEST(DvdnavDisc, ArrowKeysFollowTheButtonLinks) {
  Player p(kDiscs + "/menus");
  ASSERT_TRUE(p.nav && p.UntilStill());
  // The menu's links: a column 1-2-3 with wrap-around, and right from 1
  // straight to 3, left from 3 back to 1.
  const struct {
    Direction key;
    int button;
  } steps[] = {{Direction::Down, 2},  {Direction::Down, 3}, {Direction::Down, 1}, {Direction::Up, 3},
               {Direction::Left, 1},  {Direction::Right, 3}, {Direction::Up, 2},  {Direction::Right, 2},
               {Direction::Up, 1}};
  for (const auto& step : steps) {
    EXPECT_EQ(p.nav->SelectButton(step.key), NavStatus::kOk);
    EXPECT_EQ(p.nav->CurrentButton(), step.button) << "after key " << static_cast<int>(step.key);
  }
}

TEST(DvdnavDisc, EnterStartsTheButtonsTitleAndChapter) {
  const struct {
    int button, title, chapter;
  } cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 1}};
  for (const auto& c : cases) {
    Player p(kDiscs + "/menus");
    ASSERT_TRUE(p.nav && p.UntilStill());
    ASSERT_EQ(p.nav->SelectButton(c.button), NavStatus::kOk);
    ASSERT_EQ(p.nav->ActivateButton(), NavStatus::kOk);
    ASSERT_TRUE(p.UntilTitleCell()) << "button " << c.button;
    EXPECT_EQ(p.nav->Position().title, c.title) << "button " << c.button;
    EXPECT_EQ(p.nav->Position().chapter, c.chapter) << "button " << c.button;
  }
}

TEST(DvdnavDisc, MouseSelectsAndActivatesByPosition) {
  Player p(kDiscs + "/menus");
  ASSERT_TRUE(p.nav && p.UntilStill());
  EXPECT_EQ(p.nav->SelectButtonAt(360, 440), NavStatus::kOk);
  EXPECT_EQ(p.nav->CurrentButton(), 3);
  // Between the buttons nothing is hit and the highlight stays.
  EXPECT_EQ(p.nav->SelectButtonAt(360, 220), NavStatus::kFailed);
  EXPECT_EQ(p.nav->CurrentButton(), 3);
  EXPECT_EQ(p.nav->ActivateButtonAt(210, 290), NavStatus::kOk);
  ASSERT_TRUE(p.UntilTitleCell());
  EXPECT_EQ(p.nav->Position().title, 1);
  EXPECT_EQ(p.nav->Position().chapter, 2);
}

TEST(DvdnavDisc, SubpictureChoiceMadeAtOpenHoldsInTheTitle) {
  // What the player does at open: subpictures on with stream 1, right after
  // opening (before the first-play chain ran) or once the menu's still shows.
  for (const bool beforeFirstPlay : {true, false}) {
    SCOPED_TRACE(beforeFirstPlay ? "before the first-play chain" : "in the menu still");
    Player p(kDiscs + "/menus");
    ASSERT_TRUE(p.nav);
    auto choose = [&] {
      ASSERT_EQ(p.nav->SetSubpicturesShown(true), NavStatus::kOk);
      ASSERT_EQ(p.nav->SelectSubpictureStream(0), NavStatus::kOk);
    };
    if (beforeFirstPlay) choose();
    ASSERT_TRUE(p.UntilStill());
    if (!beforeFirstPlay) choose();
    ASSERT_EQ(p.nav->SelectButton(1), NavStatus::kOk);
    ASSERT_EQ(p.nav->ActivateButton(), NavStatus::kOk);
    ASSERT_TRUE(p.UntilTitleCell());
    EXPECT_EQ(p.nav->Subpictures().current, 0);
    EXPECT_TRUE(p.nav->Subpictures().shown);
    // The stream change the source routes by: stream 1 is physical 0 (0x20);
    // bit 7 clear, or only forced subpictures would be drawn.
    int lastPhysical = -2;
    ASSERT_TRUE(p.Until([&](const NavEvent& e) {
      if (e.kind == Kind::SpuStreamChange) lastPhysical = e.spu.physicalWide;
      return e.kind == Kind::NavPacket && p.navPacks > 4;
    }));
    EXPECT_EQ(lastPhysical, 0) << std::hex << "0x" << lastPhysical;
  }
}

TEST(DvdnavDisc, ChapterPlayReachesEachChapterOfTheSecondTitle) {
  Player p(kDiscs + "/menus");
  ASSERT_TRUE(p.nav && p.UntilStill());
  ASSERT_EQ(p.nav->ChapterCount(2), 3);
  for (int chapter : {3, 1, 2}) {
    ASSERT_EQ(p.nav->PlayChapter(2, chapter), NavStatus::kOk) << chapter;
    ASSERT_TRUE(p.UntilTitleCell()) << chapter;
    EXPECT_EQ(p.nav->Position().title, 2);
    EXPECT_EQ(p.nav->Position().chapter, chapter);
  }
}

// Both navigators: the menus disc through libdvdnav, the disc without a
// first-play chain through our own reader.
class AnyDisc : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    p = std::make_unique<Player>(kDiscs + "/" + GetParam());
    ASSERT_TRUE(p->nav);
    if (std::string(GetParam()) == "plain") {
      ASSERT_TRUE(p->UntilKind(Kind::NoFirstPlay));
    }
  }
  std::unique_ptr<Player> p;
};

TEST_P(AnyDisc, ChapterPlayNextAndPreviousLandOnTheRightChapter) {
  const int last = p->nav->ChapterCount(1);
  ASSERT_GE(last, 2);
  ASSERT_EQ(p->nav->PlayChapter(1, last), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  EXPECT_EQ(p->nav->Position().chapter, last);
  ASSERT_EQ(p->nav->PreviousChapter(), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  EXPECT_EQ(p->nav->Position().chapter, last - 1);
  ASSERT_EQ(p->nav->NextChapter(), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  EXPECT_EQ(p->nav->Position().chapter, last);
  EXPECT_EQ(p->nav->PlayChapter(1, last + 1), NavStatus::kFailed);
  EXPECT_EQ(p->nav->PlayChapter(99, 1), NavStatus::kFailed);
}

TEST_P(AnyDisc, SecondAudioAndSubpictureStreamsAreSelected) {
  ASSERT_EQ(p->nav->PlayTitle(1), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  const auto audio = p->nav->AudioStreams();
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0].format, AudioFormat::AC3);
  EXPECT_EQ(audio[0].language, "en");
  EXPECT_EQ(audio[1].format, AudioFormat::MPEG1);
  EXPECT_EQ(audio[1].language, "fr");
  EXPECT_EQ(p->nav->Audio().current, 0);

  ASSERT_EQ(p->nav->SelectAudioStream(1), NavStatus::kOk);
  ASSERT_TRUE(p->UntilKind(Kind::AudioStreamChange));
  EXPECT_EQ(p->event.audio.logical, 1);
  EXPECT_EQ(p->event.audio.physical, 1);  // MPEG audio PES 0xC1
  EXPECT_EQ(p->nav->Audio().current, 1);
  EXPECT_EQ(p->nav->SelectAudioStream(2), NavStatus::kFailed);

  if (std::string(GetParam()) == "menus") {
    const auto spu = p->nav->SubpictureStreams();
    ASSERT_EQ(spu.size(), 2u);
    EXPECT_EQ(spu[1].language, "de");
    ASSERT_EQ(p->nav->SelectSubpictureStream(1), NavStatus::kOk);
    ASSERT_TRUE(p->UntilKind(Kind::SpuStreamChange));
    EXPECT_EQ(p->event.spu.logical, 1);
    EXPECT_EQ(p->nav->Subpictures().current, 1);
    EXPECT_TRUE(p->nav->Subpictures().shown);
    ASSERT_EQ(p->nav->SetSubpicturesShown(false), NavStatus::kOk);
    EXPECT_FALSE(p->nav->Subpictures().shown);
    EXPECT_EQ(p->nav->Subpictures().current, 1);
  }
}

TEST_P(AnyDisc, TimePlayLandsInTheChapterHoldingThatTime) {
  // Title 1 of both discs: its last chapter starts at least 1 s before its end.
  ASSERT_EQ(p->nav->PlayTitle(1), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  const int64_t length = p->nav->Position().length90k;
  ASSERT_GT(length, 90000);
  ASSERT_EQ(p->nav->PlayAtTime(length - 45000), NavStatus::kOk);
  ASSERT_TRUE(p->UntilKind(Kind::NavPacket));
  const PlaybackPosition pos = p->nav->Position();
  EXPECT_EQ(pos.chapter, p->nav->ChapterCount(1));
  // At a VOBU next to the time asked for (VOBUs are about half a second).
  EXPECT_NEAR(static_cast<double>(pos.time90k), static_cast<double>(length - 45000), 60000.0);
  EXPECT_EQ(p->nav->PlayAtTime(-1), NavStatus::kFailed);
}

TEST_P(AnyDisc, ProgramPlayReturnsToTheProgramAPositionNamed) {
  ASSERT_EQ(p->nav->PlayChapter(1, 2), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  const PlaybackPosition saved = p->nav->Position();
  EXPECT_EQ(saved.programChain, 1);
  EXPECT_EQ(saved.program, 2);
  ASSERT_EQ(p->nav->PlayChapter(1, 1), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  ASSERT_EQ(p->nav->PlayProgram(saved.title, saved.programChain, saved.program), NavStatus::kOk);
  ASSERT_TRUE(p->UntilTitleCell());
  EXPECT_EQ(p->nav->Position().chapter, 2);
  EXPECT_EQ(p->nav->Position().program, 2);
  EXPECT_EQ(p->nav->PlayProgram(1, 1, 9), NavStatus::kFailed);
  EXPECT_EQ(p->nav->PlayProgram(1, 7, 1), NavStatus::kFailed);
}

INSTANTIATE_TEST_SUITE_P(Discs, AnyDisc, testing::Values("menus", "plain"));

TEST(DvdnavDisc, RootMenuFromATitleAndResumeReturnToIt) {
  Player p(kDiscs + "/menus");
  ASSERT_TRUE(p.nav && p.UntilStill());
  ASSERT_EQ(p.nav->PlayChapter(1, 2), NavStatus::kOk);
  ASSERT_TRUE(p.UntilTitleCell());
  EXPECT_EQ(p.nav->Resume(), NavStatus::kFailed);  // not in a menu
  ASSERT_EQ(p.nav->ShowMenu(Menu::Root), NavStatus::kOk);
  ASSERT_TRUE(p.UntilStill());
  EXPECT_EQ(p.nav->Position().domain, Domain::TitleSetMenu);
  ASSERT_EQ(p.nav->Resume(), NavStatus::kOk);
  ASSERT_TRUE(p.UntilTitleCell());
  EXPECT_EQ(p.nav->Position().title, 1);
  EXPECT_EQ(p.nav->Position().chapter, 2);
}

TEST(DvdnavDisc, TimedStillHoldsUntilSkippedAndInfiniteStillWaitsForAButton) {
  Player p(kDiscs + "/stills");
  ASSERT_TRUE(p.nav && p.UntilKind(Kind::StillFrame));
  EXPECT_EQ(p.event.still.seconds, 3);
  // The navigator holds the still; the engine counts its seconds.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(p.nav->NextBlock(p.buffer, p.event));
    ASSERT_EQ(p.event.kind, Kind::StillFrame);
  }
  ASSERT_EQ(p.nav->StillSkip(), NavStatus::kOk);
  ASSERT_TRUE(p.UntilStill());
  EXPECT_EQ(p.event.still.seconds, kInfiniteStill);
  EXPECT_EQ(p.nav->Position().domain, Domain::TitleSetMenu);
  EXPECT_EQ(p.nav->CurrentButton(), 1);
  ASSERT_EQ(p.nav->ActivateButton(), NavStatus::kOk);
  ASSERT_TRUE(p.UntilTitleCell());
  EXPECT_EQ(p.nav->Position().title, 1);
}

TEST(TitleReaderDisc, DiscWithoutFirstPlayPlaysTitleOneToTheEnd) {
  // Opened through its IFO path, as the player's Open does.
  Player p(kDiscs + "/plain/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_TRUE(p.nav);
  ASSERT_TRUE(p.nav->NextBlock(p.buffer, p.event));
  ASSERT_EQ(p.event.kind, Kind::NoFirstPlay);
  EXPECT_EQ(p.nav->TitleCount(), 1);
  EXPECT_EQ(p.nav->ShowMenu(Menu::Root), NavStatus::kFailed);
  ASSERT_EQ(p.nav->PlayTitle(1), NavStatus::kOk);
  int lastChapter = 0;
  ASSERT_TRUE(p.Until([&](const NavEvent& e) {
    if (e.kind == Kind::CellChange) lastChapter = p.nav->Position().chapter;
    return e.kind == Kind::Stop;
  }));
  EXPECT_EQ(lastChapter, 2);
  // Every pack of the title's VOB was delivered, NAV packs as their event.
  const auto vobBytes = fs::file_size(kDiscs + "/plain/VIDEO_TS/VTS_01_1.VOB");
  EXPECT_EQ(static_cast<uintmax_t>(p.blocks + p.navPacks) * kBlockSize, vobBytes);
  EXPECT_GT(p.navPacks, 2);
  EXPECT_EQ(p.nav->Position().domain, Domain::Stop);
}

// A private copy of an authored disc whose IFO bytes a test may change; the
// backup IFO gets the same change, as libdvdread falls back to it.
class DiscCopy {
 public:
  explicit DiscCopy(const std::string& name) {
    dir_ = fs::path(testing::TempDir()) / ("dvd-" + name + "-" + std::to_string(getpid()) + "-" +
                                           std::to_string(counter_++));
    fs::remove_all(dir_);
    fs::copy(kDiscs + "/" + name, dir_, fs::copy_options::recursive);
  }
  ~DiscCopy() { fs::remove_all(dir_); }
  std::string path() const { return dir_.string(); }

  std::vector<uint8_t> Read(const std::string& ifo) const {
    std::ifstream in(dir_ / "VIDEO_TS" / (ifo + ".IFO"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& ifo, const std::vector<uint8_t>& bytes) const {
    for (const char* ext : {".IFO", ".BUP"}) {
      std::ofstream out(dir_ / "VIDEO_TS" / (ifo + ext), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }

 private:
  static inline int counter_ = 0;
  fs::path dir_;
};

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

TEST(DvdnavDisc, ForbiddenUserOperationsAreInhibited) {
  DiscCopy disc("menus");
  // Title 1's program chain (the first of the title set's PGC table) forbids
  // "next program" (UOP 7) in its prohibited-operations word at PGC + 8.
  auto vts = disc.Read("VTS_01_0");
  const size_t pgcit = size_t{Be32(vts, 0xCC)} * kBlockSize;
  const size_t pgc = pgcit + Be32(vts, pgcit + 8 + 4);
  vts[pgc + 8 + 3] |= 0x80;
  disc.Write("VTS_01_0", vts);

  Player p(disc.path());
  ASSERT_TRUE(p.nav && p.UntilStill());
  ASSERT_EQ(p.nav->PlayTitle(1), NavStatus::kOk);
  ASSERT_TRUE(p.UntilTitleCell());
  EXPECT_FALSE(p.nav->Allows(UserOp::NextProgram));
  EXPECT_EQ(p.nav->NextChapter(), NavStatus::kInhibited);
  EXPECT_EQ(p.nav->Position().chapter, 1);
  EXPECT_TRUE(p.nav->Allows(UserOp::ChapterPlay));
  EXPECT_EQ(p.nav->PlayChapter(1, 3), NavStatus::kOk);
  ASSERT_TRUE(p.UntilTitleCell());
  EXPECT_EQ(p.nav->Position().chapter, 3);
}

TEST(DvdnavDisc, DiscRegionsComeFromTheManagerCategory) {
  EXPECT_EQ(Player(kDiscs + "/menus").nav->DiscRegions(), 0xff);
  DiscCopy disc("menus");
  // VMG_CATEGORY (offset 0x22): its second byte marks the regions the disc
  // refuses; here 2 and 5.
  auto vmg = disc.Read("VIDEO_TS");
  vmg[0x23] = 0x12;
  disc.Write("VIDEO_TS", vmg);
  EXPECT_EQ(Player(disc.path()).nav->DiscRegions(), 0xed);
}

TEST(TitleReaderDisc, ForbiddenUserOperationsAreInhibited) {
  DiscCopy disc("plain");
  // Its only program chain forbids "previous program" (UOP 6) and audio
  // stream changes (UOP 20).
  auto vts = disc.Read("VTS_01_0");
  const size_t pgcit = size_t{Be32(vts, 0xCC)} * kBlockSize;
  const size_t pgc = pgcit + Be32(vts, pgcit + 8 + 4);
  vts[pgc + 8 + 3] |= 0x40;
  vts[pgc + 8 + 1] |= 0x10;
  disc.Write("VTS_01_0", vts);

  Player p(disc.path());
  ASSERT_TRUE(p.nav && p.UntilKind(Kind::NoFirstPlay));
  ASSERT_EQ(p.nav->PlayChapter(1, 2), NavStatus::kOk);
  ASSERT_TRUE(p.UntilTitleCell());
  EXPECT_EQ(p.nav->ForbiddenOps(), Bit(UserOp::PreviousOrTopProgram) | Bit(UserOp::AudioStreamChange));
  EXPECT_EQ(p.nav->PreviousChapter(), NavStatus::kInhibited);
  EXPECT_EQ(p.nav->SelectAudioStream(1), NavStatus::kInhibited);
  EXPECT_EQ(p.nav->Audio().current, 0);
  EXPECT_EQ(p.nav->Position().chapter, 2);
  EXPECT_EQ(p.nav->PlayChapter(1, 1), NavStatus::kOk);
}

// Plays whatever opens like a user pressing on: stills skipped, title 1 on
// a disc without a first-play chain, buttons activated. Runs in a child
// process so that a crash shows as this case's failure, not the suite's.
void PlayBrokenDisc(const std::string& path, const std::string& what) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto nav = OpenNavigator(path, &error);
    if (!nav) _exit(error.empty() ? 3 : 0);  // refused: it must say why
    uint8_t buffer[kBlockSize];
    NavEvent event;
    for (int i = 0; i < 3000; ++i) {
      if (!nav->NextBlock(buffer, event)) _exit(nav->LastError().empty() ? 4 : 0);
      switch (event.kind) {
        case Kind::NoFirstPlay: nav->PlayTitle(1); break;
        case Kind::StillFrame:
          nav->SelectButton(Direction::Down);
          nav->ActivateButton();
          nav->StillSkip();
          break;
        case Kind::CellChange:
          if (i % 7 == 0) nav->NextChapter();
          if (i % 5 == 0) nav->SelectAudioStream(1);
          break;
        case Kind::Wait: nav->WaitSkip(); break;
        case Kind::Stop: _exit(0);
        default: break;
      }
      (void)nav->Position();
      (void)nav->AudioStreams();
      (void)nav->SubpictureStreams();
      (void)nav->ForbiddenOps();
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << what << ": killed by signal " << WTERMSIG(status);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << what << ": failed without saying why";
  }
}

TEST(BrokenDisc, TruncatedIfosGiveAnErrorOrPlayNeverCrash) {
  for (const char* disc : {"menus", "plain"}) {
    for (const char* ifo : {"VIDEO_TS", "VTS_01_0"}) {
      for (size_t keep : {0, 12, 200, 1024, 2048, 4096, 5000}) {
        DiscCopy copy(disc);
        auto bytes = copy.Read(ifo);
        if (keep >= bytes.size()) continue;
        bytes.resize(keep);
        copy.Write(ifo, bytes);
        PlayBrokenDisc(copy.path(), std::string(disc) + " " + ifo + " cut to " + std::to_string(keep));
      }
    }
  }
}

TEST(BrokenDisc, CorruptedIfoBytesGiveAnErrorOrPlayNeverCrash) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 60; ++round) {
    const char* disc = round % 2 ? "plain" : "menus";
    const char* ifo = round % 3 ? "VTS_01_0" : "VIDEO_TS";
    DiscCopy copy(disc);
    auto bytes = copy.Read(ifo);
    // A few bytes in the tables (past the 0x100 header) and sometimes in the
    // header, where the sector pointers and counts live.
    const int hits = 1 + static_cast<int>(random() % 8);
    std::string what = std::string(disc) + " " + ifo + " bytes";
    for (int h = 0; h < hits; ++h) {
      const size_t at = (round % 4 == 0) ? random() % 0x100 : random() % bytes.size();
      bytes[at] = static_cast<uint8_t>(random());
      what += " " + std::to_string(at);
    }
    copy.Write(ifo, bytes);
    PlayBrokenDisc(copy.path(), what);
  }
}

// Damage found by corrupting the title set IFO at random: before the IFO
// checks these crashed inside libdvdread (menu table offsets) or tripped an
// assertion in libdvdnav (a chapter naming a program past its chain's end).
TEST(BrokenDisc, DamagedMenuAndChapterTablesAreRefusedBeforeTheLibrariesReadThem) {
  const struct {
    const char* reason;
    std::vector<std::pair<size_t, uint8_t>> bytes;
  } cases[] = {
      {"menu table", {{0x13c3, 0xa0}, {0x1801, 0xba}, {0x19f1, 0x52}, {0x272e, 0x60}, {0x2c58, 0xf5},
                      {0x2de3, 0xf1}, {0x2e6e, 0x18}, {0x3213, 0x69}, {0x391d, 0xf9}, {0x3b5c, 0x0f}}},
      {"chapter table", {{0x816, 0x11}, {0x919, 0xa3}, {0x2183, 0x19}}},
      {"chapter table",
       {{0x572, 0x20}, {0x817, 0x29}, {0x93d, 0x70}, {0x1499, 0x02}, {0x1bb3, 0x10}, {0x2633, 0x6a}, {0x31ac, 0x51}}},
      // The VOBU address map (sector 8) saying it ends at its first byte:
      // libdvdread asked for 2^64 - 3 bytes for its entries.
      {"ends inside its header", {{0x4003, 0x00}}},
  };
  for (const auto& c : cases) {
    DiscCopy copy("menus");
    auto bytes = copy.Read("VTS_01_0");
    for (const auto& [at, value] : c.bytes) bytes.at(at) = value;
    copy.Write("VTS_01_0", bytes);
    std::string error;
    EXPECT_FALSE(OpenNavigator(copy.path(), &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    PlayBrokenDisc(copy.path(), c.reason);
  }
}

// The video manager counting no title sets while its title table names
// title set 1, whose menu table is damaged: the set was opened unchecked and
// playing crashed inside libdvdread.
TEST(BrokenDisc, TitleSetsNamedBeyondTheManagersCountAreCheckedToo) {
  DiscCopy copy("menus");
  auto manager = copy.Read("VIDEO_TS");
  manager.at(0x3E) = 0;
  manager.at(0x3F) = 0;
  copy.Write("VIDEO_TS", manager);
  auto titleSet = copy.Read("VTS_01_0");
  const std::pair<size_t, uint8_t> damage[] = {{0x13c3, 0xa0}, {0x1801, 0xba}, {0x19f1, 0x52}, {0x272e, 0x60},
                                               {0x2c58, 0xf5}, {0x2de3, 0xf1}, {0x2e6e, 0x18}, {0x3213, 0x69},
                                               {0x391d, 0xf9}, {0x3b5c, 0x0f}};
  for (const auto& [at, value] : damage) titleSet.at(at) = value;
  copy.Write("VTS_01_0", titleSet);
  std::string error;
  EXPECT_FALSE(OpenNavigator(copy.path(), &error));
  EXPECT_NE(error.find("title set 1 is damaged"), std::string::npos) << error;
  PlayBrokenDisc(copy.path(), "title set beyond the count");
}

TEST(BrokenDisc, TruncatedVideoFileEndsReadingWithAReason) {
  DiscCopy copy("plain");
  fs::resize_file(fs::path(copy.path()) / "VIDEO_TS" / "VTS_01_1.VOB", 100 * kBlockSize);
  Player p(copy.path());
  ASSERT_TRUE(p.nav && p.UntilKind(Kind::NoFirstPlay));
  ASSERT_EQ(p.nav->PlayTitle(1), NavStatus::kOk);
  int events = 0;
  while (events < 1000 && p.nav->NextBlock(p.buffer, p.event)) ++events;
  EXPECT_GE(events, 100);
  EXPECT_LT(events, 1000);
  EXPECT_NE(p.nav->LastError().find("cannot read sector 100"), std::string::npos) << p.nav->LastError();
}

TEST(BrokenDisc, MissingFolderOrFilesAreRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(OpenNavigator(kDiscs + "/no-such-disc", &error));
  EXPECT_FALSE(error.empty());
  DiscCopy copy("menus");
  fs::remove(fs::path(copy.path()) / "VIDEO_TS" / "VIDEO_TS.IFO");
  fs::remove(fs::path(copy.path()) / "VIDEO_TS" / "VIDEO_TS.BUP");
  error.clear();
  EXPECT_FALSE(OpenNavigator(copy.path(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace solvanta::dvd
