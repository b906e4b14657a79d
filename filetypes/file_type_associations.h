#pragma once
// The player's file types for one user: the association store kept in a
// file, and the desktop's defaults and entry that follow it.
//
// Each change is one locked pass (the player and typerestore may run at the
// same time): read the file, bring the defaults of extensions that have a
// MIME type in from the desktop, apply the rules, store the file atomically,
// and only then hand the changed defaults to the desktop, so a default is
// never replaced before its backup is stored. Extensions without a MIME type
// live in the store only. Extensions sharing a MIME type act as one (see
// FileTypeGroups).
#include <QString>

#include "filetypes/association_rules.h"
#include "filetypes/desktop_defaults.h"

namespace solvanta {

class CFileTypeAssociations {
 public:
  CFileTypeAssociations(QString storeFile, IDesktopDefaults& desktop);

  // $XDG_DATA_HOME/Kestrelvan/Solvanta/file-types.json.
  static QString UserStoreFile();

  // The boxes to show. Writes nothing.
  FileTypeChecks Read() const;
  // The dialog's OK, for the program at `programPath`.
  WriteFailures Apply(const FileTypeChecks& checks, const QString& programPath);
  // typerestore: every type of ours back to its previous owner.
  WriteFailures Restore(const QString& programPath);

 private:
  template <class Rules>
  WriteFailures Change(const QString& programPath, Rules rules);

  QString storeFile_;
  IDesktopDefaults& desktop_;
};

}  // namespace solvanta
