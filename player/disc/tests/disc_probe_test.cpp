/*
 * Checks how a disc is recognised from its files: a kind and a track number give a relative name,
 * and that name is then searched for under a drive's root without regard to case. Most cases build
 * a temporary folder tree, ask for the probe file and the track list of one kind, and compare them
 * with full paths spelled as on disk. Anything not found comes back as an empty string or list.
 */
#include "player/disc/disc_probe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "player/disc/tests/disc_tree.h"

namespace solvanta {
namespace {

using testing::MakeFiles;

// Two digits are a minimum and not a limit: 1 becomes 01, 12 stays as it is and 100 keeps all
// three. The DVD name carries no number.
TEST(DiscProbe, TrackNamesHaveAtLeastTwoDigits) {
  EXPECT_EQ(TrackName(DiscKind::kVideoCd, 1), "MPEGAV/AVSEQ01.DAT");
  EXPECT_EQ(TrackName(DiscKind::kMusicVideoCd, 12), "MPEGAV/MUSIC12.DAT");
  EXPECT_EQ(TrackName(DiscKind::kMusicSuperVideoCd, 3), "MPEG2/MUSIC03.MPG");
  EXPECT_EQ(TrackName(DiscKind::kSuperVideoCd, 100), "MPEG2/AVSEQ100.MPG");
  EXPECT_EQ(TrackName(DiscKind::kDvd, 1), "VIDEO_TS/VIDEO_TS.IFO");
}

struct ProbeCase {
  const char* name;
  QStringList files;
  DiscKind kind;
  QStringList tracks;  // relative, as spelled on disk; the probe is the first
};

// Tracks are counted from 1 up to the first gap, so in the first case AVSEQ05 is left out because
// AVSEQ04 is absent. A disc without track 1 has no probe and no tracks, whatever else it holds.
TEST(DiscProbe, FindsProbeAndTracksWhateverTheCase) {
  const ProbeCase cases[] = {
      {"vcd three tracks",
       {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "MPEGAV/AVSEQ03.DAT", "MPEGAV/AVSEQ05.DAT"},
       DiscKind::kVideoCd,
       {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "MPEGAV/AVSEQ03.DAT"}},
      {"vcd lower case",
       {"mpegav/avseq01.dat", "mpegav/avseq02.dat"},
       DiscKind::kVideoCd,
       {"mpegav/avseq01.dat", "mpegav/avseq02.dat"}},
      {"vcd mixed case per file",
       {"MpegAv/avseq01.DAT", "MpegAv/AVSEQ02.dat"},
       DiscKind::kVideoCd,
       {"MpegAv/avseq01.DAT", "MpegAv/AVSEQ02.dat"}},
      {"music vcd", {"MPEGAV/MUSIC01.DAT"}, DiscKind::kMusicVideoCd, {"MPEGAV/MUSIC01.DAT"}},
      {"svcd", {"MPEG2/AVSEQ01.MPG", "MPEG2/AVSEQ02.MPG"}, DiscKind::kSuperVideoCd,
       {"MPEG2/AVSEQ01.MPG", "MPEG2/AVSEQ02.MPG"}},
      {"svcd lower case", {"mpeg2/avseq01.mpg"}, DiscKind::kSuperVideoCd, {"mpeg2/avseq01.mpg"}},
      {"music svcd", {"MPEG2/MUSIC01.MPG"}, DiscKind::kMusicSuperVideoCd, {"MPEG2/MUSIC01.MPG"}},
      {"dvd", {"VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS/VTS_01_1.VOB"}, DiscKind::kDvd,
       {"VIDEO_TS/VIDEO_TS.IFO"}},
      {"dvd lower case", {"video_ts/video_ts.ifo"}, DiscKind::kDvd, {"video_ts/video_ts.ifo"}},
      {"vcd without track 1", {"MPEGAV/AVSEQ02.DAT"}, DiscKind::kVideoCd, {}},
      {"svcd track in the vcd folder", {"MPEGAV/AVSEQ01.MPG"}, DiscKind::kSuperVideoCd, {}},
      {"nothing", {"README.TXT"}, DiscKind::kVideoCd, {}},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir drive;
    ASSERT_TRUE(drive.isValid());
    MakeFiles(drive.path(), c.files);
    QStringList expected;
    for (const QString& track : c.tracks) expected.append(drive.path() + QLatin1Char('/') + track);

    // For an empty list value(0) gives an empty string, so the same line also covers the cases
    // where nothing may be found.
    EXPECT_EQ(FindProbe(drive.path(), c.kind), expected.value(0));
    // A DVD is opened through its single probe file, so its track list is not compared.
    if (c.kind != DiscKind::kDvd) {
      EXPECT_EQ(FindTracks(drive.path(), c.kind), expected);
    }
  }
}

// The path exists and the name matches, yet it is a directory; existence alone must not count as a
// disc.
TEST(DiscProbe, AFolderWithTheProbeNameIsNoDisc) {
  QTemporaryDir drive;
  ASSERT_TRUE(QDir(drive.path()).mkpath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
  EXPECT_TRUE(FindProbe(drive.path(), DiscKind::kDvd).isEmpty());
  EXPECT_FALSE(FileExists(drive.path() + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
}

// Covers both an empty root and a root that does not exist; each ends in an empty result.
TEST(DiscProbe, NoRootFindsNothing) {
  EXPECT_TRUE(FindProbe(QString(), DiscKind::kVideoCd).isEmpty());
  EXPECT_TRUE(FindTracks(QString(), DiscKind::kVideoCd).isEmpty());
  EXPECT_TRUE(FindPathNoCase(QStringLiteral("/nonexistent-drive-root"), QStringLiteral("MPEGAV")).isEmpty());
}

}  // namespace
}  // namespace solvanta
