/*
 * Starts the player once per session and runs its main window until that closes. The file on the
 * command line is worked out first, because a second process hands it to the running one and exits
 * before initialising its own window. Otherwise the window is initialised, shown, run modally and
 * shut down, in that order.
 */
#include "player/shell/player_app.h"

#include <QDir>
#include <QThread>

#include "player/shell/file_types_hook.h"
#include "player/shell/player_dlg.h"
#include "player/shell/player_settings.h"
#include "player/shell/screensaver_inhibitor.h"
#include "player/shell/shell_log.h"
#include "player/shell/single_instance.h"

namespace solvanta {

CPlayerApp::CPlayerApp(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("Kestrelvan"));
  setApplicationName(QStringLiteral("Solvanta"));
  setQuitOnLastWindowClosed(false);  // the main window's end ends the player
}

// The first argument that is neither empty nor an option wins; index 0, the program, is skipped.
// With currentDir /home/me, "-x clips/a.avi" gives /home/me/clips/a.avi.
QString FileFromCommandLine(const QStringList& arguments, const QString& currentDir) {
  bool optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!optionsEnded && argument == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    if (argument.isEmpty() || (!optionsEnded && argument.startsWith(u'-'))) continue;
    if (argument.contains(QLatin1String("://")) || QDir::isAbsolutePath(argument)) return argument;
    return QDir::cleanPath(QDir(currentDir).absoluteFilePath(argument));
  }
  return {};
}

int CPlayerApp::Run(EngineFactory& engines) {
  CSettingsStore store;
  CPlayerDlg dialog(store, applicationDirPath() + u'/');
  dialog.services.engines = &engines;
  dialog.services.fileTypesDialog = [&store](QWidget* parent) { ShowFileTypesDialog(parent, store); };
  dialog.pendingFile = FileFromCommandLine(arguments(), QDir::currentPath());

  // Declared after dialog, so it is destroyed first, while the window its callback refers to still
  // exists.
  CSingleInstance instance;
  if (instance.HandOff(dialog.pendingFile)) return 0;
  if (!instance.Listen([&dialog](const QString& path) { dialog.OnOpenAtom(path); })) {
    // Another process may have started listening since the first attempt.
    if (instance.HandOff(dialog.pendingFile)) return 0;
    qCWarning(lcShell) << "single-instance socket unavailable; running on its own";
  }
  qCInfo(lcShell) << "first instance listening";

  QThread::currentThread()->setPriority(QThread::HighPriority);
  CScreenSaverInhibitor inhibitor;
  inhibitor.Inhibit(QStringLiteral("Solvanta"), QStringLiteral("Playing media"));

  dialog.OnInitDialog();
  dialog.show();
  dialog.exec();
  dialog.Shutdown();
  return 0;
}

}  // namespace solvanta
