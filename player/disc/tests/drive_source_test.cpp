/*
 * Covers the way from the system's drive list to something playable: finding drives with their
 * mount points and labels, parsing and sending door commands, and naming raw tracks. The drive
 * source gets its three system paths as arguments, so the tests point it at a temporary tree with
 * invented device folders, a mount table and disc images. It also remembers labels from one call
 * to the next, so the order of writes and Drives() calls matters in the label test. The door tests
 * use paths that are no optical drive and need no hardware.
 */
#include "player/disc/drive_source.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "player/disc/door_controller.h"
#include "player/disc/track_location.h"

namespace solvanta {
namespace {

// Opening with WriteOnly truncates, so writing the same path again replaces the content. A failed
// ASSERT leaves only this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A 2048-byte-sector image with an ISO 9660 primary volume descriptor.
QByteArray IsoImage(const QByteArray& volumeId) {
  // Seventeen sectors are the least that contain sector 16, where the descriptor belongs: it
  // starts at byte 32768 and the image ends at 34816.
  QByteArray image(2048 * 17, '\0');
  QByteArray descriptor(2048, '\0');
  descriptor[0] = 1;
  descriptor.replace(1, 5, "CD001");
  descriptor[6] = 1;
  // The volume identifier field is 32 bytes at offset 40, padded with spaces; the last argument
  // cuts longer names so that the field cannot grow and shift the rest.
  descriptor.replace(40, 32, volumeId.leftJustified(32, ' ', true));
  image.replace(2048 * 16, 2048, descriptor);
  return image;
}

// Drives are sorted by number and not by text, so sr10 comes after sr2. Entries without the sr
// prefix, and srx with no number, are passed over, which leaves four of seven.
TEST(SysfsDriveSource, OpticalDrivesInNumberOrderWithTheirMounts) {
  QTemporaryDir dir;
  const QString sys = dir.path() + QStringLiteral("/sys");
  for (const char* name : {"sr10", "loop0", "sr2", "sda", "sr0", "sr1", "srx"}) {
    ASSERT_TRUE(QDir().mkpath(sys + QLatin1Char('/') + QLatin1String(name)));
  }
  const QString dev = dir.path() + QStringLiteral("/dev");
  ASSERT_TRUE(QDir().mkpath(dev));
  WriteFile(dev + QStringLiteral("/sr1"), IsoImage("HOLIDAY_2004"));
  // The mount table writes special characters as a backslash and three octal digits. Exactly three
  // digits belong to the escape: \0402004 is a space followed by 2004, and \134 is a backslash.
  WriteFile(dir.path() + QStringLiteral("/mounts"),
            "sysfs /sys sysfs rw 0 0\n" +
                (dev + QStringLiteral("/sr1 /media/user/HOLIDAY\\0402004 iso9660 ro 0 0\n")).toUtf8() +
                (dev + QStringLiteral("/sr10 /mnt/a\\134b udf ro 0 0\n")).toUtf8());

  SysfsDriveSource source(sys, dir.path() + QStringLiteral("/mounts"), dev);
  const std::vector<DriveInfo> drives = source.Drives();
  ASSERT_EQ(drives.size(), 4u);
  EXPECT_EQ(drives[0].device, dev + QStringLiteral("/sr0"));
  EXPECT_EQ(drives[1].device, dev + QStringLiteral("/sr1"));
  EXPECT_EQ(drives[2].device, dev + QStringLiteral("/sr2"));
  EXPECT_EQ(drives[3].device, dev + QStringLiteral("/sr10"));

  EXPECT_TRUE(drives[0].mountPoint.isEmpty());
  // An unmounted drive has no folder to search, so its root falls back to the device path.
  EXPECT_EQ(drives[0].root(), dev + QStringLiteral("/sr0"));
  EXPECT_EQ(drives[1].mountPoint, QStringLiteral("/media/user/HOLIDAY 2004"));
  EXPECT_EQ(drives[1].label, QStringLiteral("HOLIDAY_2004"));
  EXPECT_EQ(drives[3].mountPoint, QStringLiteral("/mnt/a\\b"));
  EXPECT_TRUE(drives[3].label.isEmpty());  // no device file to read
  for (const DriveInfo& drive : drives) EXPECT_FALSE(drive.folder);
}

// Reading a label means reading the disc, so it is kept for as long as the drive stays mounted.
// The image is swapped behind the source's back to make a second read visible.
TEST(SysfsDriveSource, LabelIsReadOncePerMount) {
  QTemporaryDir dir;
  const QString sys = dir.path() + QStringLiteral("/sys");
  const QString dev = dir.path() + QStringLiteral("/dev");
  const QString mounts = dir.path() + QStringLiteral("/mounts");
  ASSERT_TRUE(QDir().mkpath(sys + QStringLiteral("/sr0")));
  ASSERT_TRUE(QDir().mkpath(dev));
  const QByteArray mounted = (dev + QStringLiteral("/sr0 /media/cd iso9660 ro 0 0\n")).toUtf8();
  WriteFile(dev + QStringLiteral("/sr0"), IsoImage("FIRST"));
  WriteFile(mounts, mounted);
  SysfsDriveSource source(sys, mounts, dev);
  EXPECT_EQ(source.Drives()[0].label, QStringLiteral("FIRST"));

  WriteFile(dev + QStringLiteral("/sr0"), IsoImage("SECOND"));
  EXPECT_EQ(source.Drives()[0].label, QStringLiteral("FIRST"));
  // Taken out and another disc put in: read again.
  WriteFile(mounts, "");
  // This call falls between the two writes of the mount table, so the source sees the drive
  // without a disc and drops the old label.
  EXPECT_TRUE(source.Drives()[0].label.isEmpty());
  WriteFile(mounts, mounted);
  EXPECT_EQ(source.Drives()[0].label, QStringLiteral("SECOND"));
}

// A missing device folder and mount table give an empty list.
TEST(SysfsDriveSource, NoDrivesWithoutTheKernelList) {
  SysfsDriveSource source(QStringLiteral("/nonexistent/sys"), QStringLiteral("/nonexistent/mounts"));
  EXPECT_TRUE(source.Drives().empty());
}

TEST(Iso9660Label, RefusesWhatIsNoVolumeDescriptor) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/image");
  QByteArray image = IsoImage("LABEL");
  // Damages the first letter of "CD001", so the sector is in the right place but fails the
  // signature check.
  image[2048 * 16 + 1] = 'X';
  WriteFile(path, image);
  EXPECT_TRUE(ReadIso9660Label(path).isEmpty());
  // A file of 100 bytes ends long before sector 16, so the descriptor cannot be read at all.
  WriteFile(path, QByteArray(100, '\1'));
  EXPECT_TRUE(ReadIso9660Label(path).isEmpty());
  EXPECT_TRUE(ReadIso9660Label(dir.path() + QStringLiteral("/missing")).isEmpty());
}

// The trailing slash has to be removed before the label is taken, since the label is the last
// component of the path.
TEST(FolderDriveSource, FoldersAreDrivesLabelledByName) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/MY_VCD");
  const std::vector<DriveInfo> drives = FolderDriveSource({folder + QStringLiteral("/")}).Drives();
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].mountPoint, folder);
  EXPECT_EQ(drives[0].root(), folder);
  EXPECT_EQ(drives[0].label, QStringLiteral("MY_VCD"));
  EXPECT_TRUE(drives[0].folder);
}

TEST(DoorCommands, ParsedIntoRequests) {
  const auto open = ParseDoorCommand(QStringLiteral("open cdaudio!/dev/sr0 alias driveCDROM"));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->kind, DoorRequest::kOpenAlias);
  EXPECT_EQ(open->device, QStringLiteral("/dev/sr0"));
  EXPECT_EQ(ParseDoorCommand(door_commands::kEject)->kind, DoorRequest::kEject);
  EXPECT_EQ(ParseDoorCommand(door_commands::kCloseTray)->kind, DoorRequest::kCloseTray);
  EXPECT_EQ(ParseDoorCommand(door_commands::kClose)->kind, DoorRequest::kCloseAlias);
  // The parser wants the complete form: a device between the "!" and the alias, a known door
  // state, and the alias after "close".
  for (const char* bad : {"open cdaudio! alias driveCDROM", "set driveCDROM door ajar wait",
                          "close", "", "open cdaudio!/dev/sr0"}) {
    EXPECT_FALSE(ParseDoorCommand(QString::fromLatin1(bad))) << bad;
  }
}

// What is no optical drive makes every door command fail, so the player
// shows its message and keeps the door flag.
TEST(CdromDoorController, FailsOnWhatIsNoDrive) {
  for (const char* device : {"/dev/null", "/nonexistent/sr0"}) {
    CdromDoorController door;
    EXPECT_FALSE(door.TrayOpen(QString::fromLatin1(device))) << device;
    // The result is left unchecked; what counts is that the commands after it fail. /dev/null can
    // be opened but is no drive, while the other path does not exist.
    door.Send(door_commands::Open(QString::fromLatin1(device)));
    EXPECT_FALSE(door.Send(door_commands::kEject)) << device;
    EXPECT_FALSE(door.Send(door_commands::kCloseTray)) << device;
    // Closing the alias succeeds even though nothing worked before it, so a caller can always
    // finish the session.
    EXPECT_TRUE(door.Send(door_commands::kClose));
  }
  CdromDoorController door;
  EXPECT_FALSE(door.Send(door_commands::kEject));  // no device named yet
  EXPECT_FALSE(door.Send(QStringLiteral("set driveCDROM audio all off")));
}

// The location is the scheme, the device path, "@" and the track number. The third slash belongs
// to the device path, and tracks count from 1, so @0 is refused along with a missing device or
// number.
TEST(RawTrackLocation, RoundTrips) {
  const QString location = RawTrackLocation({QStringLiteral("/dev/sr1"), 3});
  EXPECT_EQ(location, QStringLiteral("vcd:///dev/sr1@3"));
  const std::optional<RawTrack> parsed = ParseRawTrackLocation(location);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->device, QStringLiteral("/dev/sr1"));
  EXPECT_EQ(parsed->track, 3);
  for (const char* bad : {"/media/cd/MPEGAV/AVSEQ01.DAT", "vcd://@2", "vcd:///dev/sr0@x",
                          "vcd:///dev/sr0@0", "vcd:///dev/sr0"}) {
    EXPECT_FALSE(ParseRawTrackLocation(QString::fromLatin1(bad))) << bad;
  }
}

// A folder has no raw sectors to read, so the file path is returned unchanged and the track number
// does not appear in it.
TEST(TrackLocation, FolderDrivesPlayTheFiles) {
  DriveInfo drive;
  drive.device = drive.mountPoint = QStringLiteral("/tmp/drive");
  drive.folder = true;
  const QString file = QStringLiteral("/tmp/drive/MPEGAV/AVSEQ02.DAT");
  EXPECT_EQ(TrackLocation(drive, file, 2), file);
}

}  // namespace
}  // namespace solvanta
