/*
 * Produces the drive table, either by joining the kernel's optical device names with the mounts
 * table or by presenting folders as drives. The sysfs source rebuilds its list on every call and
 * keeps just the labels between calls, so the disc is read again when its mount changes rather
 * than on each scan.
 */
#include "player/disc/drive_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace solvanta {

namespace {

// The kernel writes a space, tab, newline and backslash in a mount path as
// a backslash and three octal digits.
QString UnescapeMountField(const QByteArray& field) {
  // Collected as bytes and decoded at the end, because a UTF-8 character may span several of them.
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits in a byte: \377 is 255. Anything else
    // after a backslash is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.append(static_cast<char>(value));
      // The loop's own increment skips the fourth character of the escape.
      i += 3;
    } else {
      out.append(field[i]);
    }
  }
  return QString::fromUtf8(out);
}

}  // namespace

std::vector<MountEntry> ParseMounts(const QByteArray& text) {
  std::vector<MountEntry> mounts;
  for (const QByteArray& line : text.split('\n')) {
    // Splitting comes before unescaping, so an escaped space inside a path does not break it into
    // two fields.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 2) continue;
    mounts.push_back({UnescapeMountField(fields[0]), UnescapeMountField(fields[1])});
  }
  return mounts;
}

QString ReadIso9660Label(const QString& device) {
  constexpr qint64 kSectorSize = 2048;
  constexpr qint64 kPrimaryDescriptor = 16;
  QFile file(device);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  // The descriptor starts at byte 2048 * 16 = 32768.
  if (!file.seek(kSectorSize * kPrimaryDescriptor)) return {};
  const QByteArray sector = file.read(kSectorSize);
  // Type 1, the standard identifier "CD001", version 1; the volume
  // identifier is 32 d-characters at offset 40, padded with spaces.
  if (sector.size() < 72 || sector[0] != 1 || sector.mid(1, 5) != "CD001" || sector[6] != 1) return {};
  QByteArray label = sector.mid(40, 32);
  const qsizetype nul = label.indexOf('\0');
  // Some labels may end in a NUL instead of space padding; what follows it is dropped.
  if (nul >= 0) label.truncate(nul);
  return QString::fromLatin1(label).trimmed();
}

SysfsDriveSource::SysfsDriveSource(QString sysBlockDir, QString mountsFile, QString devDir)
    : sysBlockDir_(std::move(sysBlockDir)), mountsFile_(std::move(mountsFile)), devDir_(std::move(devDir)) {}

std::vector<DriveInfo> SysfsDriveSource::Drives() {
  static const QRegularExpression kOptical(QStringLiteral("^sr(\\d+)$"));
  std::vector<std::pair<int, QString>> names;
  for (const QString& entry : QDir(sysBlockDir_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
    const QRegularExpressionMatch match = kOptical.match(entry);
    if (match.hasMatch()) names.emplace_back(match.captured(1).toInt(), entry);
  }
  // Sorting by the parsed number puts sr10 after sr2, which a sort by name would not.
  std::sort(names.begin(), names.end());

  std::vector<MountEntry> mounts;
  QFile mountsFile(mountsFile_);
  // If the table cannot be opened, the drives are still listed, just without mount points or
  // labels.
  if (mountsFile.open(QIODevice::ReadOnly)) mounts = ParseMounts(mountsFile.readAll());

  std::vector<DriveInfo> drives;
  for (const auto& [number, name] : names) {
    DriveInfo drive;
    drive.device = devDir_ + QLatin1Char('/') + name;
    // A disc may be mounted through a link such as /dev/cdrom.
    for (const MountEntry& mount : mounts) {
      const QString canonical = QFileInfo(mount.source).canonicalFilePath();
      // The source is compared as written and with links resolved. The first match wins, so a
      // drive mounted twice gets its earlier entry.
      if (mount.source == drive.device || (!canonical.isEmpty() && canonical == drive.device)) {
        drive.mountPoint = mount.mountPoint;
        break;
      }
    }
    // A drive without a disc has nothing to read; asking would only wait.
    if (!drive.mountPoint.isEmpty()) {
      // A new entry starts with an empty mount point, which differs from the real one and so
      // triggers the first read. An empty label from a failed read is kept as well, until the
      // mount changes.
      auto& [labelledMount, label] = labels_[drive.device];
      if (labelledMount != drive.mountPoint) {
        labelledMount = drive.mountPoint;
        label = ReadIso9660Label(drive.device);
      }
      drive.label = label;
    } else {
      // Forgetting the label here lets the next disc be read afresh even if it is mounted at the
      // same place.
      labels_.erase(drive.device);
    }
    drives.push_back(drive);
  }
  return drives;
}

std::vector<DriveInfo> FolderDriveSource::Drives() {
  std::vector<DriveInfo> drives;
  for (const QString& folder : folders_) {
    DriveInfo drive;
    // Made absolute and stripped of a trailing slash, as fileName() below would return an empty
    // label for a path ending in one.
    drive.device = QDir::cleanPath(QDir(folder).absolutePath());
    drive.mountPoint = drive.device;
    drive.label = QFileInfo(drive.device).fileName();
    drive.folder = true;
    drives.push_back(drive);
  }
  return drives;
}

}  // namespace solvanta
