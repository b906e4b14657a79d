/*
 * Recognises discs by building the relative name a kind is expected to have and looking it up on
 * disk one path component at a time. FindProbe does this for the first track and FindTracks for
 * successive numbers, both confirming that the result is a readable file. Nothing is cached, so
 * every call sees the file system as it is now.
 */
#include "player/disc/disc_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace solvanta {

namespace {

const DiscKindInfo& InfoOf(DiscKind kind) {
  for (const DiscKindInfo& info : kDiscKinds) {
    if (info.kind == kind) return info;
  }
  return kDiscKinds.front();
}

// The entry of `dir` called `name`, spelled as on disk: the exact name when
// it exists, else the first entry (in name order) equal without case.
QString FindEntryNoCase(const QString& dir, const QString& name) {
  const QString exact = dir + QLatin1Char('/') + name;
  if (QFileInfo::exists(exact)) return exact;
  const QStringList entries =
      QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name);
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir + QLatin1Char('/') + entry;
  }
  return {};
}

}  // namespace

bool FileExists(const QString& path) {
  // Directories are refused here; the open below then tests that reading is really permitted.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  QFile file(path);
  return file.open(QIODevice::ReadOnly);
}

QString FindPathNoCase(const QString& root, const QString& relative) {
  if (root.isEmpty()) return {};
  QString path = root;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    path = FindEntryNoCase(path == QLatin1String("/") ? QString() : path, part);
    if (path.isEmpty()) return {};
  }
  return path;
}

QString TrackName(DiscKind kind, int number) {
  const DiscKindInfo& info = InfoOf(kind);
  if (kind == DiscKind::kDvd) {
    return QStringLiteral("%1/%2").arg(QLatin1String(info.folder), QLatin1String(info.suffix));
  }
  // The number is padded to two digits but not cut: 7 gives "AVSEQ07.DAT" and 100 gives
  // "AVSEQ100.DAT" for kVideoCd.
  return QStringLiteral("%1/%2%3%4")
      .arg(QLatin1String(info.folder), QLatin1String(info.prefix))
      .arg(number, 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(info.suffix));
}

QString FindProbe(const QString& root, DiscKind kind) {
  const QString path = FindPathNoCase(root, TrackName(kind, 1));
  // The lookup also accepts a directory of that name, so the file check is still needed.
  return FileExists(path) ? path : QString();
}

QStringList FindTracks(const QString& root, DiscKind kind) {
  QStringList tracks;
  // The DVD name ignores the number, so the loop below would find the same file forever.
  if (kind == DiscKind::kDvd) return tracks;
  for (int number = 1;; ++number) {
    const QString path = FindPathNoCase(root, TrackName(kind, number));
    // The first gap ends the list: with tracks 1, 2 and 4 on disc, two are returned.
    if (!FileExists(path)) break;
    tracks.append(path);
  }
  return tracks;
}

}  // namespace solvanta
