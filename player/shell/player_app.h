#pragma once
// The player's application object: start-up order, single instance and
// shut-down around the main window.
#include <QApplication>
#include <QString>
#include <QStringList>

#include "player/skin/skin_app_state.h"

namespace solvanta {

class EngineFactory;

class CPlayerApp : public QApplication, public CSkinApplicationState {
 public:
  CPlayerApp(int& argc, char** argv);

  // Runs the player with engines from `engines`; returns the process exit
  // code.
  int Run(EngineFactory& engines);
};

// The path named on the command line, made absolute when it is a local
// relative path (a running player may work in another folder); empty when
// none is named. Arguments starting with '-' are options, "--" ends them.
QString FileFromCommandLine(const QStringList& arguments, const QString& currentDir);

}  // namespace solvanta
