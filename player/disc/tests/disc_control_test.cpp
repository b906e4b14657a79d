/*
 * Drives DiscControl against folders that play the part of optical drives and checks what it asks
 * of the main window and of the door. The fixture builds the control from a fake host, a
 * folder-based drive source and a recording door; a test then changes the folders, triggers a
 * scan, a play request or a door toggle, and compares the recorded strings in order. The host's
 * call log and current location persist between steps, so tests clear the log before the step they
 * measure. Arming, the memory of which drives may start by themselves, is observed through
 * repeated scans and through the two masks.
 */
#include "player/disc/disc_control.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "player/disc/tests/disc_tree.h"

namespace solvanta {
namespace {

using testing::MakeFiles;

// Records what the disc module asked of the main window, one line a call.
class FakeHost : public DiscHost {
 public:
  void CloseAndClear() override {
    calls.append(QStringLiteral("close-and-clear"));
    current.clear();
  }
  void AppendToPlaylist(const QString& location) override { calls.append("append " + location); }
  void OpenThroughPending(const QString& path) override { calls.append("pending " + path); }
  // Unlike the pending route, this one sets the current location, which is what lets a later eject
  // find out that the media lives on the drive.
  void OpenClipDirectly(const QString& location) override {
    calls.append("open " + location);
    current = location;
  }
  QString CurrentMediaLocation() const override { return current; }
  void ShowError(const QString& text, const QString& caption) override {
    calls.append("error " + text + " / " + caption);
  }

  QStringList calls;
  QString current;
};

// Folders standing in for drives, each "drive<k>" under one temporary folder.
class DiscControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // May be called more than once in a test: the new control replaces the old one, but folders that
  // already exist keep their files. A test that wants an empty drive has to call Remove itself.
  void MakeControl(int driveCount) {
    std::vector<QString> folders;
    for (int k = 0; k < driveCount; ++k) {
      folders.push_back(Drive(k));
      QDir().mkpath(Drive(k));
    }
    auto door = std::make_unique<RecordingDoorController>();
    // The control takes ownership of the door just below, so this borrowed pointer is valid only
    // as long as the current control_ lives.
    door_ = door.get();
    control_ = std::make_unique<DiscControl>(host_, std::make_unique<FolderDriveSource>(folders),
                                             std::move(door));
  }
  QString Drive(int k) const { return dir_.path() + QStringLiteral("/drive%1").arg(k); }
  void Insert(int k, const QStringList& files) { MakeFiles(Drive(k), files); }
  // The folder is made again at once, so the drive stays in the list and merely has no disc in it.
  void Remove(int k) {
    QDir(Drive(k)).removeRecursively();
    QDir().mkpath(Drive(k));
  }
  // What one scan asked of the host.
  QStringList Scan() {
    // Cleared first so that the returned list holds the calls of this scan alone.
    host_.calls.clear();
    control_->ScanForDisc();
    return host_.calls;
  }

  QTemporaryDir dir_;
  FakeHost host_;
  RecordingDoorController* door_ = nullptr;
  // Declared last and therefore destroyed first, while the host and the folders it was given still
  // exist.
  std::unique_ptr<DiscControl> control_;
};

const QStringList kVcd = {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "MPEGAV/AVSEQ03.DAT"};

// The order matters: the old playlist is cleared before the tracks are appended, and playback
// starts only once the list is complete.
TEST_F(DiscControlTest, VideoCdTracksBecomeThePlaylistAndTheFirstPlays) {
  MakeControl(1);
  Insert(0, kVcd);
  const QString d = Drive(0);
  EXPECT_EQ(Scan(), (QStringList{"close-and-clear", "append " + d + "/MPEGAV/AVSEQ01.DAT",
                                 "append " + d + "/MPEGAV/AVSEQ02.DAT",
                                 "append " + d + "/MPEGAV/AVSEQ03.DAT",
                                 "open " + d + "/MPEGAV/AVSEQ01.DAT"}));
}

// A DVD adds nothing to the playlist, and its path keeps the lower-case spelling found on disk.
TEST_F(DiscControlTest, DvdOpensItsProbeFileThroughOpen) {
  MakeControl(1);
  Insert(0, {"video_ts/video_ts.ifo", "video_ts/vts_01_1.vob"});
  EXPECT_EQ(Scan(), (QStringList{"close-and-clear", "pending " + Drive(0) + "/video_ts/video_ts.ifo"}));
}

// With no drives at all, index 0 is already out of range, so neither the host nor the door may
// hear of the request.
TEST_F(DiscControlTest, EmptyDrivesAndNoDrivesStartNothing) {
  MakeControl(2);
  EXPECT_TRUE(Scan().isEmpty());
  MakeControl(0);
  EXPECT_TRUE(Scan().isEmpty());
  control_->PlayDisc(0);
  control_->ToggleDoor(0);
  EXPECT_TRUE(host_.calls.isEmpty());
  EXPECT_TRUE(door_->commands.isEmpty());
}

// Every kind starts once per insertion: left in the drive after the user
// closed it, it stays; taken out and put back, it starts at the next scan.
TEST_F(DiscControlTest, EachKindStartsOncePerInsertion) {
  const QStringList kinds[] = {kVcd,
                               {"MPEGAV/MUSIC01.DAT"},
                               {"MPEG2/MUSIC01.MPG"},
                               {"MPEG2/AVSEQ01.MPG", "MPEG2/AVSEQ02.MPG"},
                               {"VIDEO_TS/VIDEO_TS.IFO"}};
  for (const QStringList& disc : kinds) {
    SCOPED_TRACE(disc.join(' ').toStdString());
    MakeControl(1);
    // All kinds share the folder of drive 0, so the files of the previous round must go before the
    // next disc is inserted.
    Remove(0);
    Insert(0, disc);
    EXPECT_FALSE(Scan().isEmpty());
    // Stands for the user closing the media; the entry it adds to the log is wiped by the next
    // Scan.
    host_.CloseAndClear();
    EXPECT_TRUE(Scan().isEmpty());
    EXPECT_TRUE(Scan().isEmpty());
    Remove(0);
    // This scan is needed, not just checked: seeing the drive empty is what arms it again for the
    // insertion that follows.
    EXPECT_TRUE(Scan().isEmpty());
    Insert(0, disc);
    EXPECT_FALSE(Scan().isEmpty());
    // 40050 and 40051 arm every drive again.
    control_->RearmAll();
    EXPECT_FALSE(Scan().isEmpty());
  }
}

// One scan starts at most one disc here, so two inserted discs need two scans, and each clears a
// bit in the mask of its own family.
TEST_F(DiscControlTest, ArmedMasksAreKeyedByDriveIndex) {
  MakeControl(3);
  EXPECT_TRUE(control_->dvdArmed().all());
  EXPECT_TRUE(control_->discArmed().all());
  Insert(1, kVcd);
  Insert(2, {"VIDEO_TS/VIDEO_TS.IFO"});

  EXPECT_EQ(Scan().last(), "open " + Drive(1) + "/MPEGAV/AVSEQ01.DAT");
  // The DVD mask is still full, which shows that the scan did not use up the DVD in drive 2 after
  // starting drive 1.
  EXPECT_TRUE(control_->dvdArmed().all());
  EXPECT_FALSE(control_->discArmed().test(1));
  // With bit 1 clear, a count of 31 means that no other bit of a 32-bit mask has changed.
  EXPECT_EQ(control_->discArmed().count(), 31u);

  // The Video CD stays disarmed and no longer holds up the drive after it.
  EXPECT_EQ(Scan().last(), "pending " + Drive(2) + "/VIDEO_TS/VIDEO_TS.IFO");
  EXPECT_FALSE(control_->dvdArmed().test(2));
  EXPECT_EQ(control_->dvdArmed().count(), 31u);
  EXPECT_FALSE(control_->discArmed().test(1));

  EXPECT_TRUE(Scan().isEmpty());
  Remove(1);
  EXPECT_TRUE(Scan().isEmpty());
  EXPECT_TRUE(control_->discArmed().all());
  // Emptying drive 1 arms that drive alone; the DVD still lying in drive 2 stays disarmed.
  EXPECT_FALSE(control_->dvdArmed().test(2));
}

// Drive 1 holds both a Video CD track and Super Video CD tracks, and only the MPEG2 files are
// played. The second call repeats the first in full, and the mask stays full, so a request by hand
// does not use up the automatic start.
TEST_F(DiscControlTest, PlayDiscIgnoresArmingAndPlaysTheLastKindFound) {
  MakeControl(2);
  Insert(1, {"MPEGAV/AVSEQ01.DAT", "MPEG2/AVSEQ01.MPG", "MPEG2/AVSEQ02.MPG"});
  host_.calls.clear();
  control_->PlayDisc(1);
  control_->PlayDisc(1);
  const QString d = Drive(1);
  const QStringList once = {"close-and-clear", "append " + d + "/MPEG2/AVSEQ01.MPG",
                            "append " + d + "/MPEG2/AVSEQ02.MPG", "open " + d + "/MPEG2/AVSEQ01.MPG"};
  EXPECT_EQ(host_.calls, once + once);
  EXPECT_TRUE(control_->discArmed().all());

  host_.calls.clear();
  control_->PlayDisc(0);   // empty drive
  control_->PlayDisc(2);   // beyond the table
  control_->PlayDisc(-1);
  control_->PlayDisc(46400);
  EXPECT_TRUE(host_.calls.isEmpty());
}

TEST_F(DiscControlTest, MenuTexts) {
  MakeControl(1);
  EXPECT_EQ(control_->OpenMenuText(0), "Open [" + Drive(0) + "] drive0");
  EXPECT_EQ(control_->EjectMenuText(0), "[" + Drive(0) + "] drive0");
  EXPECT_TRUE(control_->OpenMenuText(1).isEmpty());
}

// Each toggle is a complete session of open, set and close. The first ejects and the second closes
// the tray, which brings the flag from 0 to 1 and back to 0.
TEST_F(DiscControlTest, DoorStringsInOrderForEjectAndClose) {
  MakeControl(2);
  control_->ToggleDoor(1);
  control_->ToggleDoor(1);
  const QString open = "open cdaudio!" + Drive(1) + " alias driveCDROM";
  EXPECT_EQ(door_->commands,
            (QStringList{open, "set driveCDROM door open wait", "close driveCDROM", open,
                         "set driveCDROM door closed wait", "close driveCDROM"}));
  EXPECT_EQ(control_->doorFlag(1), 0);
  EXPECT_TRUE(host_.calls.isEmpty());

  door_->commands.clear();
  control_->ToggleDoor(2);
  control_->ToggleDoor(-1);
  EXPECT_TRUE(door_->commands.isEmpty());
}

TEST_F(DiscControlTest, DoorFlagChangesOnlyWhenTheCommandWorked) {
  MakeControl(1);
  door_->failing = QStringList{"set driveCDROM door open wait"};
  control_->ToggleDoor(0);
  EXPECT_EQ(control_->doorFlag(0), 0);
  EXPECT_EQ(host_.calls, QStringList{"error Can not eject CDROM! / Error"});
  // The alias is closed even after a failed eject; otherwise the next toggle would find it still
  // in use.
  EXPECT_EQ(door_->commands.last(), "close driveCDROM");

  door_->failing.clear();
  control_->ToggleDoor(0);
  EXPECT_EQ(control_->doorFlag(0), 1);

  host_.calls.clear();
  // The tray now counts as open, so the failing command is the one that closes it, and the flag
  // must stay at 1.
  door_->failing = QStringList{"set driveCDROM door closed wait"};
  control_->ToggleDoor(0);
  EXPECT_EQ(control_->doorFlag(0), 1);
  EXPECT_EQ(host_.calls, QStringList{"error Can not close CDROM! / Error"});
}

TEST_F(DiscControlTest, DoorFollowsTheDrivesOwnStatus) {
  MakeControl(1);
  // Opened by hand: the player has not opened it, yet the next press closes it.
  door_->trayOpen = true;
  control_->ToggleDoor(0);
  // Index 1 is the set command, between opening and closing the alias; value() yields an empty
  // string rather than going out of bounds if it is absent.
  EXPECT_EQ(door_->commands.value(1), "set driveCDROM door closed wait");
  EXPECT_EQ(control_->doorFlag(0), 0);

  door_->commands.clear();
  door_->trayOpen = false;
  control_->ToggleDoor(0);
  EXPECT_EQ(door_->commands.value(1), "set driveCDROM door open wait");
  EXPECT_EQ(control_->doorFlag(0), 1);
}

// Whether the media is on the drive is decided by whole path components after resolving "..": for
// drive1, a file below drive10 does not count although the text begins alike. Locations with a
// scheme and an empty location leave the host alone.
TEST_F(DiscControlTest, EjectClosesTheMediaOnlyWhenItLivesOnThatDrive) {
  MakeControl(2);
  struct Case {
    QString current;
    bool closed;
  };
  const Case cases[] = {
      {Drive(1) + "/MPEGAV/AVSEQ01.DAT", true},
      {Drive(1) + "/VIDEO_TS/../VIDEO_TS/VIDEO_TS.IFO", true},
      {Drive(1), true},
      {Drive(1) + "0/MPEGAV/AVSEQ01.DAT", false},  // a sibling sharing the prefix
      {Drive(0) + "/MPEGAV/AVSEQ01.DAT", false},
      {QStringLiteral("http://example.org/clip.mpg"), false},
      {QStringLiteral("vcd:///dev/sr0@2"), false},
      {QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.toStdString());
    // Reset in each round because the flag is still 1 from the round before; with the tray
    // reported shut, the toggle ejects again.
    door_->trayOpen = false;
    host_.calls.clear();
    host_.current = c.current;
    control_->ToggleDoor(1);
    EXPECT_EQ(host_.calls, c.closed ? QStringList{"close-and-clear"} : QStringList{});
    EXPECT_EQ(control_->doorFlag(1), 1);
  }
}

// Door commands written into the host's log, so the order of both shows.
class LoggingDoor : public RecordingDoorController {
 public:
  // Keeps a reference, so the log must outlive the door.
  explicit LoggingDoor(QStringList& log) : log_(log) {}
  bool Send(const QString& command) override {
    log_.append("door " + command);
    return RecordingDoorController::Send(command);
  }

 private:
  QStringList& log_;
};

// Builds its own control because the fixture's door keeps a separate log, which could not show how
// host calls and door commands interleave.
TEST_F(DiscControlTest, EjectClosesThePlayingDiscBeforeTheDoorOpens) {
  QDir().mkpath(Drive(0));
  Insert(0, kVcd);
  DiscControl control(host_, std::make_unique<FolderDriveSource>(std::vector<QString>{Drive(0)}),
                      std::make_unique<LoggingDoor>(host_.calls));
  control.ScanForDisc();
  // Without a current location on this drive the eject would have nothing to close, and the order
  // below would prove nothing.
  ASSERT_EQ(host_.current, Drive(0) + "/MPEGAV/AVSEQ01.DAT");
  host_.calls.clear();
  control.ToggleDoor(0);
  // The media is closed after the alias opens but before the eject command, so the player has let
  // go of the disc when the tray moves.
  EXPECT_EQ(host_.calls, (QStringList{"door open cdaudio!" + Drive(0) + " alias driveCDROM",
                                      "close-and-clear", "door set driveCDROM door open wait",
                                      "door close driveCDROM"}));
}

}  // namespace
}  // namespace solvanta
