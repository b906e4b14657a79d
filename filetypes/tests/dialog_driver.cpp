// Runs the "File associations" dialog for the user in the environment, as
// the player would, so tests and screenshots can drive it from outside:
//   filetypes-dialog-driver --settings FILE --program PATH
//       [--check EXT]... [--uncheck EXT]... (--ok | --cancel | --screenshot PNG)
// Prints the extensions shown checked before any change, one line; failures
// the dialog reports go to stderr and make the exit code 1.
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <cstdio>

#include "filetypes/file_types_dlg.h"

namespace {

QCheckBox* BoxFor(const solvanta::CFileTypesDlg& dialog, const QString& extension) {
  for (int i = 0; i < solvanta::kFileTypeCount; ++i) {
    if (extension == QLatin1String(solvanta::FileTypeTable[static_cast<size_t>(i)].extension)) {
      return dialog.CheckBox(solvanta::kFirstFileTypeBox + i);
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption settingsOption("settings", "settings file", "FILE");
  const QCommandLineOption programOption("program", "player program", "PATH");
  const QCommandLineOption checkOption("check", "box to check", "EXT");
  const QCommandLineOption uncheckOption("uncheck", "box to uncheck", "EXT");
  const QCommandLineOption okOption("ok");
  const QCommandLineOption cancelOption("cancel");
  const QCommandLineOption screenshotOption("screenshot", "save the screen", "PNG");
  parser.addOptions({settingsOption, programOption, checkOption, uncheckOption, okOption, cancelOption,
                     screenshotOption});
  parser.process(app);

  QSettings settings(parser.value(settingsOption), QSettings::IniFormat);
  solvanta::CSetupFirstRunFlag firstRun(settings);
  solvanta::CGioDesktopDefaults desktop;
  solvanta::CFileTypeAssociations associations(solvanta::CFileTypeAssociations::UserStoreFile(), desktop);
  solvanta::CFileTypesDlg dialog(associations, firstRun, parser.value(programOption));
  int reports = 0;
  dialog.SetReporter([&](const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    ++reports;
  });

  QStringList shown;
  for (int i = 0; i < solvanta::kFileTypeCount; ++i) {
    if (dialog.CheckBox(solvanta::kFirstFileTypeBox + i)->isChecked()) {
      shown.append(QLatin1String(solvanta::FileTypeTable[static_cast<size_t>(i)].extension));
    }
  }
  std::printf("%s\n", shown.join(QLatin1Char(' ')).toLocal8Bit().constData());

  for (const auto& [option, state] : {std::pair{checkOption, true}, std::pair{uncheckOption, false}}) {
    for (const QString& extension : parser.values(option)) {
      QCheckBox* box = BoxFor(dialog, extension);
      if (!box) {
        std::fprintf(stderr, "no box for %s\n", extension.toLocal8Bit().constData());
        return 2;
      }
      box->setChecked(state);
    }
  }
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return 2;
  if (parser.isSet(screenshotOption)) {
    QTest::qWait(300);
    const QPixmap shot = dialog.screen()->grabWindow(0);
    if (!shot.save(parser.value(screenshotOption))) return 2;
  }
  QTest::mouseClick(dialog.Button(parser.isSet(okOption) ? 1 : 2), Qt::LeftButton);
  return reports == 0 ? 0 : 1;
}
