/*
 * Decides which disc starts and which way a drive door moves, on top of a drive source, a door
 * controller and the main window as host. The drive table, the two armed masks and the door flags
 * are tied together by position k, not by device name. ScanForDisc refills the table and starts at
 * most one disc; PlayDisc and ToggleDoor use the table as last filled. DVDs start through the
 * pending file, Video CD kinds through the playlist, and in both cases the current media is closed
 * first.
 */
#include "player/disc/disc_control.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include "player/disc/track_location.h"

namespace solvanta {

namespace {

const QString kErrorCaption = QStringLiteral("Error");

QString MenuText(const QString& prefix, const DriveInfo& drive) {
  if (drive.label.isEmpty()) return QStringLiteral("%1[%2]").arg(prefix, drive.root());
  // The three-argument arg() substitutes in a single pass, so a label that itself contains "%1" is
  // shown unchanged.
  return QStringLiteral("%1[%2] %3").arg(prefix, drive.root(), drive.label);
}

bool PathIsUnder(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return false;
  if (folder == QLatin1String("/")) return path.startsWith(folder);
  // The added slash keeps siblings apart: "/mnt/cd2/a" starts with "/mnt/cd" but is not under it.
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The Video CD kind a root holds, first in probe order; nothing for none.
std::optional<DiscKind> FirstVideoCdKind(const QString& root) {
  for (const DiscKindInfo& info : kDiscKinds) {
    if (info.kind != DiscKind::kDvd && !FindProbe(root, info.kind).isEmpty()) return info.kind;
  }
  return std::nullopt;
}

}  // namespace

DiscControl::DiscControl(DiscHost& host, std::unique_ptr<DriveSource> drives,
                         std::unique_ptr<DoorController> door)
    : host_(host), source_(std::move(drives)), door_(std::move(door)) {
  RearmAll();
  FillDriveTable();
}

int DiscControl::FillDriveTable() {
  drives_ = source_->Drives();
  // The cap makes every index that passes InRange valid for the masks and doorFlags_ too.
  if (drives_.size() > static_cast<std::size_t>(kMaxDrives)) drives_.resize(kMaxDrives);
  return static_cast<int>(drives_.size());
}

QString DiscControl::OpenMenuText(int k) const {
  return InRange(k) ? MenuText(QStringLiteral("Open "), drives_[k]) : QString();
}

QString DiscControl::EjectMenuText(int k) const {
  return InRange(k) ? MenuText(QString(), drives_[k]) : QString();
}

int DiscControl::doorFlag(int k) const {
  // Checked against the array size, not the table, so the flag of an entry that has dropped out
  // can still be read.
  return k >= 0 && k < kMaxDrives ? doorFlags_[k] : 0;
}

void DiscControl::RearmAll() {
  dvdArmed_.set();
  discArmed_.set();
}

bool DiscControl::MediaLivesOn(const DriveInfo& drive) const {
  const QString location = host_.CurrentMediaLocation();
  if (location.isEmpty()) return false;
  // A raw track location names a device rather than a file, so it is matched by device and needs
  // no mount.
  if (const std::optional<RawTrack> raw = ParseRawTrackLocation(location)) {
    return raw->device == drive.device;
  }
  if (drive.mountPoint.isEmpty()) return false;
  const QString mount = QDir::cleanPath(drive.mountPoint);
  const QString canonicalMount = QFileInfo(mount).canonicalFilePath();
  const QString path = QDir::cleanPath(QFileInfo(location).absoluteFilePath());
  const QString canonicalPath = QFileInfo(path).canonicalFilePath();
  // Both spellings are compared because either side may go through a link. A canonical path is
  // empty when the file is gone, and PathIsUnder answers false for that.
  return PathIsUnder(path, mount) || PathIsUnder(canonicalPath, canonicalMount);
}

void DiscControl::ToggleDoor(int k) {
  if (!InRange(k)) return;
  // A copy: closing the media hands control to the main window, which may
  // refill the table.
  const DriveInfo drive = drives_[k];
  // The drive's own report decides what the command does; the flag of what
  // the player last did is only the fallback for drives that cannot tell.
  if (const std::optional<bool> trayOpen = door_->TrayOpen(drive.device)) {
    doorFlags_[k] = *trayOpen ? 1 : 0;
  }
  // With flag 0 this opens the door; success sets the flag to 1, so the next toggle closes it,
  // unless the drive reports otherwise.
  const bool open = doorFlags_[k] == 0;
  const QString failure =
      open ? QStringLiteral("Can not eject CDROM!") : QStringLiteral("Can not close CDROM!");

  // This must come first, since the later commands name just the alias and not the device.
  if (!door_->Send(door_commands::Open(drive.device))) {
    host_.ShowError(failure, kErrorCaption);
    return;
  }
  bool worked;
  if (open) {
    // Media playing from this disc is closed before the eject, as its open files could keep the
    // drive busy.
    if (MediaLivesOn(drive)) host_.CloseAndClear();
    worked = door_->Send(door_commands::kEject);
  } else {
    worked = door_->Send(door_commands::kCloseTray);
  }
  // The alias is released whether or not the door moved, and the outcome of the release does not
  // affect worked.
  door_->Send(door_commands::kClose);
  if (worked) {
    doorFlags_[k] = open ? 1 : 0;
  } else {
    host_.ShowError(failure, kErrorCaption);
  }
}

void DiscControl::StartTracks(const DriveInfo& drive, DiscKind kind) {
  const QStringList tracks = FindTracks(drive.mountPoint, kind);
  // Checked before anything is closed, so a disc without tracks leaves the current media playing.
  if (tracks.isEmpty()) return;
  QStringList locations;
  // All locations are built before the host is called: drive may refer to an entry of drives_,
  // which a refill during the close would invalidate. Track numbers start at 1, so index 0 becomes
  // track 1.
  for (int i = 0; i < tracks.size(); ++i) locations.append(TrackLocation(drive, tracks[i], i + 1));
  host_.CloseAndClear();
  for (const QString& location : locations) host_.AppendToPlaylist(location);
  host_.OpenClipDirectly(locations.front());
}

void DiscControl::ScanForDisc() {
  if (FillDriveTable() == 0) return;
  for (int k = 0; k < static_cast<int>(drives_.size()); ++k) {
    const DriveInfo& drive = drives_[k];
    const QString dvd = FindProbe(drive.mountPoint, DiscKind::kDvd);
    if (!dvd.isEmpty()) {
      // A disc stays disarmed until a scan sees its drive without it.
      if (dvdArmed_.test(k)) {
        // Disarmed before the host calls, so a scan that runs during them does not start the same
        // disc again. A DVD present in scans 1 and 2 starts in scan 1 and is passed over in scan
        // 2; if scan 3 finds it gone, the bit is set and a DVD seen in scan 4 starts.
        dvdArmed_.reset(k);
        host_.CloseAndClear();
        host_.OpenThroughPending(dvd);
        return;
      }
      // An already started DVD does not end the scan; later drives still get their turn.
      continue;
    }
    dvdArmed_.set(k);
    if (const std::optional<DiscKind> kind = FirstVideoCdKind(drive.mountPoint)) {
      if (discArmed_.test(k)) {
        discArmed_.reset(k);
        StartTracks(drive, *kind);
        return;
      }
      continue;
    }
    // Reached when the drive holds neither a DVD nor a Video CD kind.
    discArmed_.set(k);
  }
}

void DiscControl::PlayDisc(int k) {
  if (!InRange(k)) return;
  const DriveInfo& drive = drives_[k];
  const QString dvd = FindProbe(drive.mountPoint, DiscKind::kDvd);
  if (!dvd.isEmpty()) {
    host_.CloseAndClear();
    host_.OpenThroughPending(dvd);
    return;
  }
  // When a disc holds several kinds, the last one in probe order plays.
  std::optional<DiscKind> found;
  // Unlike ScanForDisc, which takes the first match. With both MPEGAV/AVSEQ01.DAT and
  // MPEG2/AVSEQ01.MPG on a disc, a scan starts kVideoCd and this starts kSuperVideoCd.
  for (const DiscKindInfo& info : kDiscKinds) {
    if (info.kind != DiscKind::kDvd && !FindProbe(drive.mountPoint, info.kind).isEmpty()) {
      found = info.kind;
    }
  }
  if (found) StartTracks(drive, *found);
}

std::unique_ptr<DiscControl> CreateSystemDiscControl(DiscHost& host) {
  const QString folders = qEnvironmentVariable("SOLVANTA_TEST_DRIVE_FOLDERS");
  // A value of just ":" still selects the folder source, with an empty drive list.
  if (!folders.isEmpty()) {
    std::vector<QString> list;
    for (const QString& folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
      list.push_back(folder);
    }
    return std::make_unique<DiscControl>(host, std::make_unique<FolderDriveSource>(std::move(list)),
                                         std::make_unique<RecordingDoorController>());
  }
  return std::make_unique<DiscControl>(host, std::make_unique<SysfsDriveSource>(),
                                       std::make_unique<CdromDoorController>());
}

}  // namespace solvanta
