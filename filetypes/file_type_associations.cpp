#include "filetypes/file_type_associations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <optional>

#include "filetypes/desktop_entry.h"
#include "filetypes/registry_tree.h"

namespace solvanta {
namespace {

const QString kType = QString::fromLatin1(kPlayerTypeName);
const QString kDesktopId = QString::fromLatin1(kPlayerDesktopId);
constexpr int kLockWaitMs = 10000;

QString Extension(size_t i) { return QString::fromLatin1(FileTypeTable[i].extension); }

// The MIME type of each row and the groups they form.
struct MimeMap {
  std::array<QString, kFileTypeCount> types;
  FileTypeGroups groups = SeparateGroups();

  explicit MimeMap(const IDesktopDefaults& desktop) {
    for (size_t i = 0; i < types.size(); ++i) {
      types[i] = desktop.MimeTypeFor(Extension(i));
      if (types[i].isEmpty()) continue;
      for (size_t j = 0; j < i; ++j) {
        if (types[j] == types[i]) {
          groups[i] = groups[j];
          break;
        }
      }
    }
  }
};

// The desktop id a group's defaults give its MIME type: the player's when any
// row is the player's, else the first owner named, else none.
QString GroupOwner(const IAssociationStore& store, const MimeMap& mimes, size_t first) {
  QString owner;
  for (size_t i = 0; i < mimes.types.size(); ++i) {
    if (mimes.groups[i] != static_cast<int>(first)) continue;
    const QString value = store.ReadValue(Extension(i), QString()).value_or(QString());
    if (SameName(value, kType)) return kDesktopId;
    if (owner.isEmpty()) owner = value;
  }
  return owner;
}

// Makes the store's defaults say what the desktop does today.
void BringInDesktopDefaults(IAssociationStore& store, const IDesktopDefaults& desktop, const MimeMap& mimes) {
  for (size_t i = 0; i < mimes.types.size(); ++i) {
    if (mimes.types[i].isEmpty()) continue;
    const QString key = Extension(i);
    const QString owner = desktop.DefaultFor(mimes.types[i]);
    const auto current = store.ReadValue(key, QString());
    if (owner.isEmpty()) {
      if (current && !current->isEmpty()) store.WriteValue(key, QString(), QString());
      continue;
    }
    const QString value = owner == kDesktopId ? kType : owner;
    if (current && (*current == value || (value == kType && SameName(*current, kType)))) continue;
    if (store.CreateKey(key)) store.WriteValue(key, QString(), value);
  }
}

// The program path the desktop entry names. GIO checks that an entry's
// program exists before it undoes the "%%" escape of a literal '%', so it
// refuses an entry for a path with '%' in it; such a program is named
// through a link beside the store instead.
QString LaunchPath(const QString& programPath, const QString& storeFile) {
  if (!programPath.contains(QLatin1Char('%'))) return programPath;
  const QString link = QFileInfo(storeFile).absolutePath() + QStringLiteral("/solvanta");
  if (QFileInfo(link).symLinkTarget() != QFileInfo(programPath).absoluteFilePath()) {
    QFile::remove(link);
    QFile::link(programPath, link);
  }
  return link;
}

enum class Load { kOk, kMissing, kUnreadable };

Load LoadTree(const QString& path, CRegistryTree& tree, QByteArray& bytes) {
  QFile file(path);
  if (!file.exists()) return Load::kMissing;
  if (!file.open(QIODevice::ReadOnly)) return Load::kUnreadable;
  bytes = file.readAll();
  return tree.Parse(bytes) ? Load::kOk : Load::kUnreadable;
}

}  // namespace

CFileTypeAssociations::CFileTypeAssociations(QString storeFile, IDesktopDefaults& desktop)
    : storeFile_(std::move(storeFile)), desktop_(desktop) {}

QString CFileTypeAssociations::UserStoreFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Kestrelvan/Solvanta/file-types.json");
}

FileTypeChecks CFileTypeAssociations::Read() const {
  CRegistryTree tree;
  QByteArray bytes;
  LoadTree(storeFile_, tree, bytes);
  BringInDesktopDefaults(tree, desktop_, MimeMap(desktop_));
  return ReadAssociations(tree);
}

WriteFailures CFileTypeAssociations::Apply(const FileTypeChecks& checks, const QString& programPath) {
  return Change(programPath, [&](IAssociationStore& store, const FileTypeGroups& groups) {
    return ApplyAssociations(store, checks, programPath, groups);
  });
}

WriteFailures CFileTypeAssociations::Restore(const QString& programPath) {
  return Change(programPath, [&](IAssociationStore& store, const FileTypeGroups& groups) {
    return RestoreAssociations(store, programPath, groups);
  });
}

template <class Rules>
WriteFailures CFileTypeAssociations::Change(const QString& programPath, Rules rules) {
  if (!QDir().mkpath(QFileInfo(storeFile_).absolutePath())) return {storeFile_};
  QLockFile lock(storeFile_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) return {storeFile_};

  CRegistryTree tree;
  QByteArray stored;
  // A store that cannot be read is left alone rather than replaced: it holds
  // the only record of the previous owners.
  if (LoadTree(storeFile_, tree, stored) == Load::kUnreadable) return {storeFile_};

  const MimeMap mimes(desktop_);
  BringInDesktopDefaults(tree, desktop_, mimes);
  const CRegistryTree before = tree;
  WriteFailures failures = rules(tree, mimes.groups);

  const QByteArray bytes = tree.Serialize();
  if (bytes != stored) {
    QSaveFile file(storeFile_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
      failures.append(storeFile_);
      return failures;
    }
  }

  QStringList held;
  for (size_t i = 0; i < mimes.types.size(); ++i) {
    if (mimes.types[i].isEmpty() || mimes.groups[i] != static_cast<int>(i)) continue;
    const QString owner = GroupOwner(tree, mimes, i);
    if (owner == kDesktopId) held.append(mimes.types[i]);
  }
  if (!desktop_.WriteDesktopEntry(kDesktopId, PlayerDesktopEntry(LaunchPath(programPath, storeFile_), held))) {
    failures.append(kDesktopId);
  }
  for (size_t i = 0; i < mimes.types.size(); ++i) {
    if (mimes.types[i].isEmpty() || mimes.groups[i] != static_cast<int>(i)) continue;
    const QString owner = GroupOwner(tree, mimes, i);
    if (owner == GroupOwner(before, mimes, i)) continue;
    bool ok = false;
    if (!owner.isEmpty()) ok = desktop_.SetDefault(mimes.types[i], owner);
    // A previous owner that is no longer installed cannot take the type
    // back; the type is then simply no longer the player's.
    if (!ok && owner != kDesktopId) ok = desktop_.RemoveDefault(mimes.types[i], kDesktopId);
    if (!ok) failures.append(mimes.types[i]);
  }
  return failures;
}

}  // namespace solvanta
