/*
 * Checks the playlist model and the M3U code by what they leave visible: return values, entries,
 * index, messages and bytes on disk. Model tests give a PlaylistModel a recording host, then
 * compare what the host was asked to open or close with the model's own state. File tests send
 * real files in a temporary folder through the read, write and load calls, and parser tests pass
 * text straight to the m3u functions. Each test builds its own host and model, so no state carries
 * over.
 */
#include "player/playlist/playlist_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <optional>
#include <set>
#include <string>

#include "player/playlist/m3u.h"
#include "player/playlist/tests/recording_playlist_host.h"

namespace solvanta {
namespace {

using FakeHost = RecordingPlaylistHost;

// The paths need not exist, since the host only records them; a second call with the same count
// gives the expected list.
QStringList Entries(int n) {
  QStringList list;
  for (int i = 0; i < n; ++i) list.append(QStringLiteral("/media/clip%1.mpg").arg(i));
  return list;
}

enum class Step { kNext, kPrevious };

// `played` is a position in Entries(count), not a path. Without a value the step must return false
// and the host must hear nothing.
struct NavigationCase {
  const char* name;
  int count;
  int index;
  bool loop;
  bool random;
  Step step;
  std::optional<int> played;  // entry handed to the host, if any
  int indexAfter;
};

class NavigationTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationTest, MovesThroughTheList) {
  const NavigationCase& c = GetParam();
  FakeHost host;
  PlaylistModel model(host);
  model.Replace(Entries(c.count));
  model.setPlaylistIndex(c.index);
  // This flips the setting, so the row's `loop` comes out right only because a new model starts
  // with loop off.
  if (c.loop) model.ToggleLoop();
  model.setRandomPlay(c.random);

  const bool played = c.step == Step::kNext ? model.PlayNext() : model.PlayPrevious();

  EXPECT_EQ(played, c.played.has_value());
  if (c.played) {
    EXPECT_EQ(host.opened, QStringList{Entries(c.count)[*c.played]});
  } else {
    EXPECT_TRUE(host.opened.isEmpty());
  }
  EXPECT_EQ(model.playlistIndex(), c.indexAfter);
}

// From index 2 of three entries Next is refused, but with loop on it wraps to 0 and opens clip0.
// The rows with a count of 0 cover wrapping and drawing when there is no entry to land on. Each
// row's name becomes part of a test name, so it must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, NavigationTest,
    ::testing::Values(
        NavigationCase{"NextInTheMiddle", 3, 0, false, false, Step::kNext, 1, 1},
        NavigationCase{"NextAtTheEndStays", 3, 2, false, false, Step::kNext, std::nullopt, 2},
        NavigationCase{"NextAtTheEndLoops", 3, 2, true, false, Step::kNext, 0, 0},
        NavigationCase{"NextOnEmptyList", 0, 0, false, false, Step::kNext, std::nullopt, 0},
        NavigationCase{"NextOnEmptyListWithLoop", 0, 0, true, false, Step::kNext, std::nullopt, 0},
        NavigationCase{"NextOnEmptyListRandom", 0, 0, false, true, Step::kNext, std::nullopt, 0},
        NavigationCase{"RandomWithOneEntry", 1, 0, false, true, Step::kNext, 0, 0},
        NavigationCase{"PreviousInTheMiddle", 3, 2, false, false, Step::kPrevious, 1, 1},
        NavigationCase{"PreviousAtTheStart", 3, 0, false, false, Step::kPrevious, std::nullopt, 0},
        NavigationCase{"PreviousIgnoresLoopAndRandom", 3, 0, true, true, Step::kPrevious, std::nullopt, 0},
        NavigationCase{"PreviousOnEmptyList", 0, 0, false, false, Step::kPrevious, std::nullopt, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PlaylistModelTest, RandomPlayStaysInRangeAndReachesEveryEntry) {
  FakeHost host;
  PlaylistModel model(host);
  model.Replace(Entries(7));
  model.setRandomPlay(true);
  // A fixed seed makes the draws repeat from run to run. Entries can come up again, so 7 of them
  // get 1000 draws; an even draw would miss a given one with a chance of (6/7)^1000.
  model.SeedRandom(12345);
  std::set<int> seen;
  for (int draw = 0; draw < 1000; ++draw) {
    ASSERT_TRUE(model.PlayNext());
    ASSERT_GE(model.playlistIndex(), 0);
    ASSERT_LT(model.playlistIndex(), 7);
    seen.insert(model.playlistIndex());
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(host.opened.size(), 1000);
}

TEST(PlaylistModelTest, RandomPlayOnALongListNeverLeavesIt) {
  // 32767 * 100000 does not fit 32 bits.
  FakeHost host;
  PlaylistModel model(host);
  model.Replace(Entries(100000));
  model.setRandomPlay(true);
  model.SeedRandom(7);
  // The product is 3,276,700,000, above the signed 32-bit maximum of 2,147,483,647. An index
  // scaled in a plain int could turn negative, which the lower bound would catch.
  for (int draw = 0; draw < 200; ++draw) {
    ASSERT_TRUE(model.PlayNext());
    ASSERT_GE(model.playlistIndex(), 0);
    ASSERT_LT(model.playlistIndex(), 100000);
  }
}

// The entry has 7 + 300 + 4 = 311 characters, so a 256-character buffer on the way would cut it.
// With one entry, -1 and 1 are the nearest indexes outside the list.
TEST(PlaylistModelTest, PlayIndexHandsOverLongEntriesWholeAndRefusesOutOfRange) {
  FakeHost host;
  PlaylistModel model(host);
  const QString longEntry = QStringLiteral("/media/") + QString(300, u'x') + QStringLiteral(".mpg");
  model.Append(longEntry);
  model.setPlaylistIndex(0);
  EXPECT_FALSE(model.PlayIndex(-1));
  EXPECT_FALSE(model.PlayIndex(1));
  EXPECT_TRUE(host.opened.isEmpty());
  EXPECT_TRUE(model.PlayIndex(0));
  EXPECT_EQ(host.opened, QStringList{longEntry});
}

TEST(PlaylistModelTest, RemoveRowsTakesTheGivenRowsAndResetsTheIndex) {
  FakeHost host;
  PlaylistModel model(host);
  model.Replace(Entries(5));
  model.setPlaylistIndex(4);
  // Unsorted, with 3 given twice and 9 past the end. Rows are numbered as before the call:
  // removing row 1 and then row 3 of the shortened list would take clip4 instead of clip3.
  model.RemoveRows({3, 1, 3, 9});
  const QStringList all = Entries(5);
  EXPECT_EQ(model.entries(), (QStringList{all[0], all[2], all[4]}));
  EXPECT_EQ(model.playlistIndex(), 0);
}

// Gives each test its own folder, deleted along with the fixture; the helpers take paths relative
// to it. A failed ASSERT inside a helper ends only that helper, and the test goes on with the
// failure recorded.
class M3uFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& relative) const { return dir_.filePath(relative); }
  void Touch(const QString& relative) {
    QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
    QFile f(Path(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void Write(const QString& relative, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
    QFile f(Path(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  // The marker text tells a file that cannot be opened from an empty one, which the empty-list
  // test relies on.
  QByteArray Read(const QString& relative) const {
    QFile f(Path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
  }
  QTemporaryDir dir_;
};

TEST_F(M3uFileTest, ReadsCrLfAndLfAlikeAndRoundTrips) {
  Touch("clips/a b.mpg");
  Touch("top.mpg");
  Touch("lists/here.mp3");
  Touch("lists/caf\u00e9.mp3");
  const QByteArray absolute = QFile::encodeName(Path("top.mpg"));
  // Five of these ten lines are entries. The byte order mark, the # lines and the blank lines must
  // disappear without a note.
  const QByteArray lines[] = {"\xEF\xBB\xBF#EXTM3U", "#EXTINF:12,A title", "../clips/a b.mpg", "",
                              "   ", absolute, "http://radio.example/stream.mp3", "here.mp3",
                              "caf\xC3\xA9.mp3", "# the end"};
  // Relative entries start from the playlist's folder, lists/, so ../clips/a b.mpg ends up in
  // clips/. The stream address stays although no such file exists.
  const QStringList expected = {Path("clips/a b.mpg"), Path("top.mpg"),
                                QStringLiteral("http://radio.example/stream.mp3"), Path("lists/here.mp3"),
                                Path("lists/caf\u00e9.mp3")};
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    QByteArray text;
    for (const QByteArray& line : lines) text += line + end;
    text.chop(static_cast<qsizetype>(std::strlen(end)));  // the last line has no line end
    Write("lists/list.m3u", text);

    const PlaylistFileResult read = ReadM3uFile(Path("lists/list.m3u"));
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_TRUE(read.notes.isEmpty()) << read.notes.toStdString();
    EXPECT_EQ(read.entries, expected);

    ASSERT_TRUE(WriteM3uFile(Path("copy.m3u"), read.entries).ok);
    // CR LF is written whichever line end was read, after the last entry too, so five entries give
    // five of each character.
    EXPECT_TRUE(Read("copy.m3u").endsWith("\r\n"));
    EXPECT_EQ(Read("copy.m3u").count('\n'), expected.size());
    EXPECT_EQ(Read("copy.m3u").count('\r'), expected.size());
    EXPECT_EQ(ReadM3uFile(Path("copy.m3u")).entries, expected);
  }
}

TEST_F(M3uFileTest, LeavesOutWhatIsNotUsableAndSaysSo) {
  Touch("good.mpg");
  QByteArray text = "good.mpg\n";
  // The length is passed because the text holds a zero byte; without it the line would stop after
  // "bin".
  text += QByteArray("bin\0ary.mpg\n", 12);
  text += "\xC0\xAF.mpg\n";                       // overlong form of '/'
  text += "\xED\xA0\x80.mpg\n";                   // a UTF-16 surrogate
  text += QByteArray(40000, 'x') + "\n";          // overlong line
  text += "gone.mpg\n";                           // no such file
  Write("list.m3u", text);

  const PlaylistFileResult read = ReadM3uFile(Path("list.m3u"));
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.entries, QStringList{Path("good.mpg")});
  EXPECT_TRUE(read.notes.contains(QStringLiteral("3 lines are not text"))) << read.notes.toStdString();
  EXPECT_TRUE(read.notes.contains(QStringLiteral("1 line is longer than 32768 bytes")));
  EXPECT_TRUE(read.notes.contains(QStringLiteral("1 file was not found:\n") + Path("gone.mpg")));
}

TEST_F(M3uFileTest, ABinaryFileIsNoPlaylist) {
  QByteArray bytes;
  // 7919 is odd, so every 256 steps of i produce each byte value once, zero included, and the
  // content is the same on every run.
  for (int i = 0; i < 4096; ++i) bytes.append(static_cast<char>((i * 7919) & 0xFF));
  Write("image.m3u", bytes);
  const PlaylistFileResult read = ReadM3uFile(Path("image.m3u"));
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.entries.isEmpty());
  EXPECT_TRUE(read.error.contains(QStringLiteral("is not a playlist"))) << read.error.toStdString();
}

// A line is 20 + 1000 + 2 = 1022 bytes, and the loop goes on until more than one line lies past
// the cap. The division rounds down: a cap of 10,000 bytes would give 9 entries, and the 802 bytes
// left over would not count as rejected.
TEST(M3uParseTest, AHugeInputIsReadUpToTheCapOnly) {
  std::string text;
  const std::string line = "http://host.example/" + std::string(1000, 'a') + "\r\n";
  while (text.size() <= m3u::kMaxFileBytes + line.size()) text += line;
  const m3u::ParseResult parsed = m3u::Parse(text, "/base");
  EXPECT_TRUE(parsed.cutShort);
  EXPECT_EQ(parsed.entries.size(), m3u::kMaxFileBytes / line.size());  // no piece of a cut line
  EXPECT_EQ(parsed.rejected(), 0u);
}

// The entry is the same each time, so duplicates must be kept. Short lines matter here: reaching
// the byte cap first would change both counts.
TEST(M3uParseTest, EntriesPastTheLimitAreCounted) {
  std::string text;
  for (std::size_t i = 0; i < m3u::kMaxEntries + 5; ++i) text += "/a\n";
  const m3u::ParseResult parsed = m3u::Parse(text, "");
  EXPECT_EQ(parsed.entries.size(), m3u::kMaxEntries);
  EXPECT_EQ(parsed.overLimit, 5u);
}

// Neither "c" (one letter) nor "1a" (leading digit) counts as a scheme, so both are joined to the
// folder, where // shrinks to /. Only joined paths are tidied: ../up.mpg under /lists becomes
// /up.mpg, while /abs/../b.mpg keeps its dots.
TEST(M3uParseTest, UrlsAndAbsolutePathsStayAsTheyAreRelativeOnesJoinTheFolder) {
  struct Case {
    const char* entry;
    const char* resolved;
  };
  for (const Case& c : {Case{"http://h/a.mp3", "http://h/a.mp3"}, Case{"mms://h/../x.asf", "mms://h/../x.asf"},
                        Case{"/abs/../b.mpg", "/abs/../b.mpg"}, Case{"sub/./c.mpg", "/lists/sub/c.mpg"},
                        Case{"../up.mpg", "/up.mpg"}, Case{"c://x", "/lists/c:/x"},
                        Case{"1a://x", "/lists/1a:/x"}}) {
    EXPECT_EQ(m3u::ResolveEntry(c.entry, "/lists"), c.resolved) << c.entry;
  }
}

// Written out, the second entry would read back as /b followed by a comment line. A lone carriage
// return counts as a break too.
TEST(M3uParseTest, EntriesWithLineBreaksAreNotWritten) {
  std::size_t skipped = 0;
  EXPECT_EQ(m3u::Format({"/a.mpg", "/b\n#c.mpg", "/d\r.mpg", "/e.mpg"}, &skipped), "/a.mpg\r\n/e.mpg\r\n");
  EXPECT_EQ(skipped, 2u);
}

TEST_F(M3uFileTest, SavingAnEmptyListMakesAnEmptyFile) {
  ASSERT_TRUE(WriteM3uFile(Path("empty.m3u"), {}).ok);
  EXPECT_TRUE(QFileInfo::exists(Path("empty.m3u")));
  EXPECT_EQ(Read("empty.m3u"), QByteArray());
}

TEST_F(M3uFileTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  // The name leaves no room for the temporary name beside it, so the new
  // file cannot be put in place; the old one must be untouched.
  const QString name = QString(250, u'p') + QStringLiteral(".m3u");
  // The name takes 254 bytes, one less than the 255 that common file systems allow.
  Write(name, "/old/one.mpg\r\n/old/two.mpg\r\n");
  const PlaylistFileResult saved = WriteM3uFile(Path(name), {QStringLiteral("/new.mpg")});
  EXPECT_FALSE(saved.ok);
  EXPECT_TRUE(saved.error.contains(QStringLiteral("could not be saved"))) << saved.error.toStdString();
  EXPECT_EQ(Read(name), QByteArray("/old/one.mpg\r\n/old/two.mpg\r\n"));
}

TEST_F(M3uFileTest, AFailedLoadKeepsTheOldListAndTheMedia) {
  FakeHost host;
  PlaylistModel model(host);
  model.Replace(Entries(2));
  model.setPlaylistIndex(1);
  Write("binary.m3u", QByteArray("\x01\x02\x03\n\x00\xFF\n", 7));
  // Nobody writes to the pipe: reading it would wait for ever.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.m3u")).constData(), 0600), 0);

  // A missing file, bytes that are not text, a pipe and a folder. They share one model, so each
  // pass also starts from what the failure before it left.
  for (const QString& path : {Path("missing.m3u"), Path("binary.m3u"), Path("pipe.m3u"), dir_.path()}) {
    SCOPED_TRACE(path.toStdString());
    const PlaylistFileResult loaded = model.LoadPlaylistFile(path);
    EXPECT_FALSE(loaded.ok);
    EXPECT_FALSE(loaded.error.isEmpty());
    EXPECT_EQ(model.entries(), Entries(2));
    EXPECT_EQ(model.playlistIndex(), 1);
    EXPECT_EQ(host.closes, 0);
  }
  EXPECT_EQ(model.LoadPlaylistFile(Path("missing.m3u")).error, Path("missing.m3u") + " was not found.");
}

// The adding call runs first, while `closes` is still 0, so the single close at the end can only
// come from LoadPlaylistFile.
TEST_F(M3uFileTest, LoadReplacesTheListAndClosesTheMediaAddAppends) {
  Touch("a.mpg");
  Write("list.m3u", "a.mpg\r\n");
  FakeHost host;
  PlaylistModel model(host);
  model.Replace(Entries(2));
  model.setPlaylistIndex(1);

  ASSERT_TRUE(model.ReadPlaylistFile(Path("list.m3u")).ok);
  EXPECT_EQ(model.entries(), Entries(2) + QStringList{Path("a.mpg")});
  EXPECT_EQ(model.playlistIndex(), 1);
  EXPECT_EQ(host.closes, 0);

  ASSERT_TRUE(model.LoadPlaylistFile(Path("list.m3u")).ok);
  EXPECT_EQ(model.entries(), QStringList{Path("a.mpg")});
  EXPECT_EQ(model.playlistIndex(), 0);
  EXPECT_EQ(host.closes, 1);
}

// The last suffix decides, in either case of letters; a file named just "m3u" has no suffix and is
// refused.
TEST(PlaylistFileNames, M3uAndM3u8AreReadAsPlaylists) {
  EXPECT_TRUE(IsPlaylistFile(QStringLiteral("/a/List.M3U")));
  EXPECT_TRUE(IsPlaylistFile(QStringLiteral("/a/list.m3u8")));
  EXPECT_FALSE(IsPlaylistFile(QStringLiteral("/a/list.m3u.mpg")));
  EXPECT_FALSE(IsPlaylistFile(QStringLiteral("/a/m3u")));
}

}  // namespace
}  // namespace solvanta
