#pragma once
// The main window as an engine or a video window sees it, for tests: it
// records what is posted to it and typed into it.
#include <QChar>
#include <QDialog>
#include <QString>
#include <vector>

#include "player/shell/engine_api.h"

namespace solvanta::testing {

class RecordingHost : public EngineHost {
 public:
  void PostCommand(int command) override { commands.push_back(command); }
  void PostUpdateStatus() override { ++statusUpdates; }
  const PlayerSettings& Settings() const override { return settings; }
  QWidget* MainWindow() override { return mainWindow; }
  void HandleChar(QChar ch) override { chars.append(ch); }
  void OnOperationProhibited() override { ++prohibited; }

  PlayerSettings settings;
  // The player's main window is a dialog in its modal loop: tests that need
  // one give a QDialog here.
  QWidget* mainWindow = nullptr;
  std::vector<int> commands;
  int statusUpdates = 0;
  int prohibited = 0;
  QString chars;
};

// A host whose main window is a dialog, as the player's is: code under test
// must never hide it (that ends a dialog's modal loop and so the program).
struct MainDialogHost : RecordingHost {
  MainDialogHost() { mainWindow = &main; }
  QDialog main;
};

}  // namespace solvanta::testing
