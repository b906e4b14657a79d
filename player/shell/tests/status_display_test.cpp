/*
 * Checks the status texts and trackbar positions derived from fake clip and DVD engines, the
 * shortening of paths to display names, the timed refusal marker and the writer that passes on
 * changed texts. The engine tests set a fake's fields, call a status function and compare the
 * result. The marker's clock and the writer's outputs are lambdas over local variables, so these
 * tests need neither real time nor a window.
 */
#include "player/shell/status_display.h"

#include <gtest/gtest.h>

#include "player/shell/tests/fake_engines.h"

namespace solvanta {
namespace {

using testing::FakeClipEngine;
using testing::FakeDvdEngine;

// Clip positions and lengths count units of 100 ns, so this many make one second.
constexpr qint64 kSecond = 10'000'000;

// One row: a label for failure messages, the engine's state, position and length, then the
// expected time text, status word and trackbar position on a scale of 0 to 600.
struct ClipCase {
  const char* what;
  int state;
  qint64 position;
  qint64 stop;
  const char* time;
  const char* word;
  int trackbar;
};

TEST(StatusDisplayTest, ClipTimeStateAndTrackbar) {
  // The trackbar value is position * 600 / length: 65 * 600 / 3723 is 10.5, expected as 10. A
  // length of zero or less gives 0 instead of a division, and a position below zero or past the
  // end reads as 0. Hours may outgrow two digits: 360000 s is 100 h.
  const ClipCase cases[] = {
      {"65 s of 1 h 2 min 3 s", ClipEngine::kPlaying, 65 * kSecond, 3723 * kSecond,
       "TIME: 00:01:05 / 01:02:03", "PLAY", 10},
      {"half-way", ClipEngine::kPaused, 50 * kSecond, 100 * kSecond, "TIME: 00:00:50 / 00:01:40", "PAUSE", 300},
      {"at the end", ClipEngine::kStopped, 100 * kSecond, 100 * kSecond, "TIME: 00:01:40 / 00:01:40", "STOP", 600},
      {"scanning", ClipEngine::kScanning, 0, 100 * kSecond, "TIME: 00:00:00 / 00:01:40", "SCAN", 0},
      {"closed", ClipEngine::kClosed, 0, 0, "TIME: 00:00:00 / 00:00:00", "OPEN", 0},
      {"unknown state", 17, 0, 0, "TIME: 00:00:00 / 00:00:00", "OPEN", 0},
      {"live stream: length 0", ClipEngine::kPlaying, 42 * kSecond, 0, "TIME: 00:00:42 / 00:00:00", "PLAY", 0},
      {"negative position", ClipEngine::kPlaying, -5 * kSecond, 100 * kSecond, "TIME: 00:00:00 / 00:01:40", "PLAY", 0},
      {"position past the end", ClipEngine::kPlaying, 200 * kSecond, 100 * kSecond, "TIME: 00:00:00 / 00:01:40",
       "PLAY", 0},
      {"negative length", ClipEngine::kPlaying, 5 * kSecond, -kSecond, "TIME: 00:00:05 / 00:00:00", "PLAY", 0},
      {"over 99 hours", ClipEngine::kPlaying, 0, 360000 * kSecond, "TIME: 00:00:00 / 100:00:00", "PLAY", 0},
  };
  for (const ClipCase& c : cases) {
    // A new fake for each row, so no value carries over from the row before.
    FakeClipEngine clip;
    clip.pathValue = "/media/Films/My Clip.MPG";
    clip.stateValue = c.state;
    clip.positionValue = c.position;
    clip.stopValue = c.stop;
    const StatusTexts texts = StatusForClip(clip, false);
    EXPECT_EQ(texts.playbackTime, c.time) << c.what;
    EXPECT_EQ(texts.playbackStatus, c.word) << c.what;
    EXPECT_EQ(texts.position, c.trackbar) << c.what;
    EXPECT_EQ(texts.songName, "My Clip.MPG") << c.what;
    EXPECT_EQ(clip.pathValue, "/media/Films/My Clip.MPG") << c.what;  // the engine's path keeps its case
  }
}

TEST(StatusDisplayTest, StillImageShowsItsSizeAndLeavesTheTrackbar) {
  FakeClipEngine clip;
  clip.pathValue = "/pics/Photo.JPG";
  clip.still = true;
  clip.width = 2000;
  clip.height = 1500;
  StatusTexts texts = StatusForClip(clip, true);
  EXPECT_EQ(texts.playbackStatus, "DISPLAY");
  EXPECT_EQ(texts.playbackTime, "ORIGINAL SIZE: 2000 * 1500");
  EXPECT_EQ(texts.loopStatus, "LOOP");
  // No value is different from 0, which would be a position at the start.
  EXPECT_FALSE(texts.position.has_value());
  clip.width = clip.height = 0;  // picture not known yet: nothing rather than a placeholder
  texts = StatusForClip(clip, false);
  EXPECT_EQ(texts.playbackTime, "");
}

TEST(StatusDisplayTest, NothingOpen) {
  const StatusTexts texts = StatusForNothing(false);
  EXPECT_EQ(texts.songName, "");
  EXPECT_EQ(texts.playbackStatus, "NO FILE");
  EXPECT_EQ(texts.playbackTime, "TIME: 00:00:00 / 00:00:00");
  EXPECT_EQ(texts.loopStatus, "");
}

TEST(StatusDisplayTest, DvdNameTimeStateAndTrackbar) {
  struct Case {
    int state;
    const char* word;
  };
  // Several DVD states share a word: 1, 5 and 6 are all PAUSE, 2 and 3 both STOP. The last two
  // rows, 0 and 9, expect the fallback OPEN.
  const Case words[] = {{1, "PAUSE"}, {2, "STOP"}, {3, "STOP"}, {4, "PLAY"}, {5, "PAUSE"},
                        {6, "PAUSE"}, {7, "SCAN"}, {0, "OPEN"}, {9, "OPEN"}};
  FakeDvdEngine dvd;
  dvd.pathValue = "/media/cdrom/VIDEO_TS/VIDEO_TS.IFO";
  dvd.titleValue = 2;
  dvd.chapterValue = 11;
  // The elapsed time shown comes from these three fields and not from current, whose 1862 s would
  // read 00:31:02.
  dvd.h = 0;
  dvd.m = 1;
  dvd.s = 5;
  dvd.total = 3723;
  // 1862 * 600 / 3723 is just over 300. With 1861 it would be 299.9, which integer division turns
  // into 299.
  dvd.current = 3723 / 2 + 1;
  for (const Case& c : words) {
    dvd.state = c.state;
    EXPECT_EQ(StatusForDvd(dvd, false, false).playbackStatus, c.word) << c.state;
  }
  // The loop leaves the state at 9; name, time and trackbar are still filled in.
  StatusTexts texts = StatusForDvd(dvd, false, false);
  EXPECT_EQ(texts.songName, "/media/cdrom/              TITLE: 2  CHAPTER: 11");
  EXPECT_EQ(texts.playbackTime, "TIME: 00:01:05 / 01:02:03");
  EXPECT_EQ(texts.position, 300);
  texts = StatusForDvd(dvd, true, false);
  EXPECT_EQ(texts.songName, "/media/cdrom/              TITLE: 2  CHAPTER: 11  PROHIBITED");
  // A title of unknown length must give position 0, not a division by zero.
  dvd.total = 0;
  EXPECT_EQ(StatusForDvd(dvd, false, false).position, 0);
}

TEST(StatusDisplayTest, DisplayNames) {
  // An ordinary path shrinks to its file name, while an address with a scheme stays whole. An .ifo
  // file shows its folder instead, and a VIDEO_TS folder directly above the file is dropped too,
  // in upper or lower case. The .ifolder row makes sure that only the file's own ending counts,
  // not a folder that merely contains those letters.
  const std::pair<QString, QString> cases[] = {
      {"", ""},
      {"/home/ann/Clips/Holiday 2024.MPG", "Holiday 2024.MPG"},
      {"http://Example.com/Music/Song.mp3", "http://Example.com/Music/Song.mp3"},
      {"mms://host/stream", "mms://host/stream"},
      {"/media/cdrom/VIDEO_TS/VIDEO_TS.IFO", "/media/cdrom/"},
      {"/home/ann/Disc Copy/video_ts/vts_01_0.ifo", "/home/ann/Disc Copy/"},
      {"/home/ann/loose/VTS_01_0.Ifo", "/home/ann/loose/"},
      {"/VIDEO_TS/VIDEO_TS.IFO", "/"},
      {"abc", "abc"},   // shorter than a scheme: no character past the end is read
      {"ab:", "ab:"},
      {"/a.ifolder/clip.mpg", "clip.mpg"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(DisplayName(path), name) << path.toStdString();
  // A folder name of 5000 characters must not cut or spoil the file name behind it.
  const QString longPath = "/" + QString(5000, u'x') + "/Long Name.Mpg";
  EXPECT_EQ(DisplayName(longPath), "Long Name.Mpg");
}

TEST(StatusDisplayTest, ProhibitedMarkerShowsForFiveSecondsAfterTheRefusal) {
  qint64 now = 0;
  // The marker reads the time in milliseconds from this lambda, so the test moves the clock by
  // assigning now. Stamped at 1000, it still shows at 6000, exactly 5000 ms later, and is gone at
  // 6001.
  ProhibitedMarker marker([&] { return now; });
  EXPECT_FALSE(marker.Showing());  // no refusal yet, even in the first seconds
  now = 1000;
  marker.Stamp();
  for (const auto& [at, showing] : {std::pair{1000, true}, {6000, true}, {6001, false}, {90000, false}}) {
    now = at;
    EXPECT_EQ(marker.Showing(), showing) << at;
  }
}

TEST(StatusDisplayTest, WriterSetsOnlyChangedTextsAndAlwaysTheTrackbar) {
  QStringList written;
  std::vector<int> positions;
  StatusWriter writer([&](const QString& name, const QString& text) { written << name + "=" + text; },
                      [&](int position) { positions.push_back(position); });
  // The values are song name, time, status, loop text and trackbar position.
  StatusTexts texts{"Song", "TIME: 00:00:01 / 00:01:00", "PLAY", "", 10};
  // Nothing has been written yet, so even the empty loop text is sent.
  writer.Write(texts);
  EXPECT_EQ(written, QStringList({"ID_SONG_NAME=Song", "ID_PLAYBACK_TIME=TIME: 00:00:01 / 00:01:00",
                                  "ID_PLAYBACK_STATUS=PLAY", "ID_LOOP_STATUS="}));
  written.clear();
  texts.playbackTime = "TIME: 00:00:02 / 00:01:00";
  writer.Write(texts);
  EXPECT_EQ(written, QStringList({"ID_PLAYBACK_TIME=TIME: 00:00:02 / 00:01:00"}));
  // Both writes passed 10 on, although the position had not changed.
  EXPECT_EQ(positions, (std::vector<int>{10, 10}));
  writer.Forget();  // a new skin: every field again
  written.clear();
  writer.Write(texts);
  EXPECT_EQ(written.size(), 4);
}

}  // namespace
}  // namespace solvanta
