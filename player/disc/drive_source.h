#pragma once
// Where the drive table comes from: the kernel's optical drives with their
// mount points, or folders standing in for drives.
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace solvanta {

struct DriveInfo {
  // The block device ("/dev/sr0"); for a folder drive, the folder.
  QString device;
  // Where the disc's file system is mounted; empty while nothing is mounted.
  // A folder drive's folder.
  QString mountPoint;
  // The volume label; empty when it cannot be read.
  QString label;
  // True for a folder standing in for a drive: its discs are plain files.
  bool folder = false;

  // The drive root shown in the menus: the mount point, else the device.
  QString root() const { return mountPoint.isEmpty() ? device : mountPoint; }
};

class DriveSource {
 public:
  virtual ~DriveSource() = default;
  // The drives in the order the system lists them.
  virtual std::vector<DriveInfo> Drives() = 0;
};

// The kernel's optical drives: /sys/class/block/srN in the order of N, the
// first mount of each from the mounts table, the label from the volume
// descriptor on the disc, read once per mount so that the scans every few
// seconds do not keep the disc spinning. The paths are parameters so tests
// can stand in.
class SysfsDriveSource : public DriveSource {
 public:
  SysfsDriveSource(QString sysBlockDir = QStringLiteral("/sys/class/block"),
                   QString mountsFile = QStringLiteral("/proc/self/mounts"),
                   QString devDir = QStringLiteral("/dev"));
  std::vector<DriveInfo> Drives() override;

 private:
  QString sysBlockDir_;
  QString mountsFile_;
  QString devDir_;
  // Device -> the mount point its label was read for, and the label.
  std::map<QString, std::pair<QString, QString>> labels_;
};

// Folders standing in for drives; the label is the folder's own name.
class FolderDriveSource : public DriveSource {
 public:
  explicit FolderDriveSource(std::vector<QString> folders) : folders_(std::move(folders)) {}
  std::vector<DriveInfo> Drives() override;

 private:
  std::vector<QString> folders_;
};

// One line of the mounts table: the source and the mount point with the
// kernel's octal escapes (\040 for a space) undone.
struct MountEntry {
  QString source;
  QString mountPoint;
};
std::vector<MountEntry> ParseMounts(const QByteArray& text);

// The volume identifier of an ISO 9660 volume (primary volume descriptor at
// sector 16), trailing spaces removed; empty when `device` cannot be read or
// holds no such descriptor.
QString ReadIso9660Label(const QString& device);

}  // namespace solvanta
