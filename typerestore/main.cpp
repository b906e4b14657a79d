// typerestore: gives every file type the player took over back to the type
// it had before, and points the player's own type at the player program
// that lies beside this one. Takes no arguments, shows nothing; the exit
// code is 0 when every write went through and 1 otherwise.
#include <QCoreApplication>
#include <cstdio>

#include "filetypes/file_type_associations.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The folder of this executable, symbolic links resolved, so that a link
  // in the PATH or another current folder still finds the installed player.
  const QString player = QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta");
  solvanta::CGioDesktopDefaults desktop;
  solvanta::CFileTypeAssociations associations(solvanta::CFileTypeAssociations::UserStoreFile(), desktop);
  const solvanta::WriteFailures failures = associations.Restore(player);
  for (const QString& failure : failures) {
    std::fprintf(stderr, "typerestore: could not write %s\n", failure.toLocal8Bit().constData());
  }
  return failures.isEmpty() ? 0 : 1;
}
