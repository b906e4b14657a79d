/*
 * Moves file extensions between the player's type and their earlier owner by editing keys in an
 * association store. A takeover saves the current default as a backup before replacing it; a
 * give-back reads that backup, from the row itself or from another row of its group, and puts it
 * back. Both passes handle the rows in table order, confirm the player's own type key along the
 * way, and carry on after a failed write, collecting the keys that failed.
 */
#include "filetypes/association_rules.h"

#include <numeric>
#include <optional>

namespace solvanta {
namespace {

const QString kDefault;
const QString kBackup = QString::fromLatin1(kBackupTypeValue);
const QString kContent = QString::fromLatin1(kContentTypeValue);
const QString kType = QString::fromLatin1(kPlayerTypeName);

QString Extension(int i) { return QString::fromLatin1(FileTypeTable[static_cast<size_t>(i)].extension); }

bool IsPlayers(const std::optional<QString>& value) { return value && SameName(*value, kType); }

// The type row i had before the player took it: its own "Backup type", else
// the one another row of its group keeps.
std::optional<QString> PreviousType(const IAssociationStore& store, int i, const FileTypeGroups& groups) {
  // An empty backup still counts as found and ends the search; only a missing one sends it on to
  // the group's other rows.
  if (auto own = store.ReadValue(Extension(i), kBackup)) return own;
  for (int j = 0; j < kFileTypeCount; ++j) {
    if (j != i && groups[static_cast<size_t>(j)] == groups[static_cast<size_t>(i)]) {
      if (auto other = store.ReadValue(Extension(j), kBackup)) return other;
    }
  }
  return std::nullopt;
}

// Takes away what the player wrote into a key it created (its default and its
// "Content Type"), and the key itself once nothing else is left in it.
bool RemoveOwnValues(IAssociationStore& store, int i) {
  const QString key = Extension(i);
  const auto& row = FileTypeTable[static_cast<size_t>(i)];
  bool ok = true;
  // The delete stands left of && so that it runs even when an earlier step has failed.
  if (store.ReadValue(key, kDefault)) ok = store.DeleteValue(key, kDefault) && ok;
  const auto content = store.ReadValue(key, kContent);
  // A content type that differs from the table's is kept, and it then keeps the key from being
  // empty.
  if (content && *content == QString::fromLatin1(row.contentType)) ok = store.DeleteValue(key, kContent) && ok;
  if (store.IsKeyEmpty(key)) ok = store.DeleteKey(key) && ok;
  return ok;
}

// The modes differ only when no backup is found in the whole group.
enum class GiveBackMode { kDialog, kRestore };

bool GiveBack(IAssociationStore& store, int i, const FileTypeGroups& groups, GiveBackMode mode) {
  const QString key = Extension(i);
  const auto previous = PreviousType(store, i, groups);
  // A backup that names the player's own type would hand the extension straight back to the
  // player, so it is treated like an empty one and the default is cleared.
  if (previous && !previous->isEmpty() && !SameName(*previous, kType)) {
    return store.WriteValue(key, kDefault, *previous);
  }
  if (previous) return store.WriteValue(key, kDefault, QString());
  // Nobody owned the extension before the player created its key.
  if (mode == GiveBackMode::kRestore) return RemoveOwnValues(store, i);
  // The dialog keeps the key with a cleared default; removal is only the fallback when that write
  // fails, and either one counts as success.
  return store.WriteValue(key, kDefault, QString()) || RemoveOwnValues(store, i);
}

bool TakeOver(IAssociationStore& store, int i) {
  const QString key = Extension(i);
  if (!store.KeyExists(key)) {
    // No backup is written for a new key, which is how GiveBack later recognises that there was no
    // owner.
    return store.CreateKey(key) && store.WriteValue(key, kDefault, kType) &&
           store.WriteValue(key, kContent, QString::fromLatin1(FileTypeTable[static_cast<size_t>(i)].contentType));
  }
  const auto current = store.ReadValue(key, kDefault);
  // Returning here also protects the backup: a second takeover would overwrite the old owner with
  // the player's type.
  if (IsPlayers(current)) return true;
  // The default changes only once the old owner is safe in "Backup type"; a
  // key without a default had no owner and keeps an empty backup.
  return store.WriteValue(key, kBackup, current.value_or(QString())) && store.WriteValue(key, kDefault, kType);
}

// Lists a key once, however many of its writes fail.
void Note(WriteFailures& failures, bool ok, const QString& key) {
  if (!ok && !failures.contains(key)) failures.append(key);
}

void Append(WriteFailures& failures, const WriteFailures& more) {
  for (const QString& key : more) Note(failures, false, key);
}

}  // namespace

// Numbering the rows 0, 1, 2 and so on makes each the first of its own group, so none borrows
// another's backup.
FileTypeGroups SeparateGroups() {
  FileTypeGroups groups;
  std::iota(groups.begin(), groups.end(), 0);
  return groups;
}

FileTypeChecks ReadAssociations(const IAssociationStore& store) {
  FileTypeChecks checks{};
  for (int i = 0; i < kFileTypeCount; ++i) {
    checks[static_cast<size_t>(i)] = IsPlayers(store.ReadValue(Extension(i), kDefault));
  }
  return checks;
}

WriteFailures ApplyAssociations(IAssociationStore& store, const FileTypeChecks& checks,
                                const QString& programPath, const FileTypeGroups& groups) {
  // Indexed by a group's first row. If rows 2 and 5 share group 2 and only box 5 is checked,
  // wanted[2] is set and both rows are taken over.
  FileTypeChecks wanted{};
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (checks[i]) wanted[static_cast<size_t>(groups[i])] = true;
  }
  WriteFailures failures;
  for (int i = 0; i < kFileTypeCount; ++i) {
    const QString key = Extension(i);
    if (wanted[static_cast<size_t>(groups[static_cast<size_t>(i)])]) {
      Note(failures, TakeOver(store, i), key);
    } else if (IsPlayers(store.ReadValue(key, kDefault))) {
      Note(failures, GiveBack(store, i, groups, GiveBackMode::kDialog), key);
    }
    Append(failures, EnsureCommandKey(store, FileTypeTable[static_cast<size_t>(i)], programPath));
  }
  return failures;
}

WriteFailures RestoreAssociations(IAssociationStore& store, const QString& programPath,
                                  const FileTypeGroups& groups) {
  WriteFailures failures;
  for (int i = 0; i < kFileTypeCount; ++i) {
    const QString key = Extension(i);
    if (IsPlayers(store.ReadValue(key, kDefault))) {
      Note(failures, GiveBack(store, i, groups, GiveBackMode::kRestore), key);
    }
    Append(failures, EnsureCommandKey(store, FileTypeTable[static_cast<size_t>(i)], programPath));
  }
  return failures;
}

WriteFailures EnsureCommandKey(IAssociationStore& store, const FileTypeRow& row, const QString& programPath) {
  WriteFailures failures;
  const QString command = OpenCommand(programPath);
  const QString icon = DefaultIcon(programPath, row);
  // A missing command key means the type, icon and command are all written; a failure in one does
  // not stop the others.
  if (!store.KeyExists(PlayerCommandKey())) {
    Note(failures,
         store.CreateKey(PlayerTypeKey()) &&
             store.WriteValue(PlayerTypeKey(), kDefault, QString::fromLatin1(row.description)),
         PlayerTypeKey());
    Note(failures, store.CreateKey(PlayerIconKey()) && store.WriteValue(PlayerIconKey(), kDefault, icon),
         PlayerIconKey());
    Note(failures, store.CreateKey(PlayerCommandKey()) && store.WriteValue(PlayerCommandKey(), kDefault, command),
         PlayerCommandKey());
    return failures;
  }
  // Paths are case-sensitive here: a program moved to a path that differs
  // only in case must still be found.
  if (store.ReadValue(PlayerCommandKey(), kDefault) != command) {
    Note(failures, store.WriteValue(PlayerCommandKey(), kDefault, command), PlayerCommandKey());
  }
  if (store.ReadValue(PlayerIconKey(), kDefault) != icon) {
    // The icon key can be missing although the command key exists, so it is created before the
    // write.
    Note(failures, store.CreateKey(PlayerIconKey()) && store.WriteValue(PlayerIconKey(), kDefault, icon),
         PlayerIconKey());
  }
  return failures;
}

}  // namespace solvanta
