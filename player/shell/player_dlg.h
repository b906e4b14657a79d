#pragma once
// The player's main window: the skinned face, its settings and playlist
// state, and the dispatcher that every command number passes through.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "player/shell/command_dispatcher.h"
#include "player/shell/player_settings.h"
#include "player/skin/skin_dialog.h"

class QMenu;

namespace solvanta {

// Commands the main window handles itself.
enum PlayerCommand : int {
  kCmdMinimize = 8,
  kCmdToggleSmallSkin = 12,
  kCmdCloseAndClear = 1051,
  kCmdAbout = 40001,
  kCmdExit = 40002,
  kCmdOpen = 40018,
  kCmdClose = 40047,
  kCmdOpenLocation = 40077,
  kCmdOpenPlaylist = 40079,
  kCmdSettings = 40080,
  kCmdHomepage = 40081,
  kCmdHelp = 40082,
  kCmdLoadSkinFirst = 47000,
  kCmdLoadSkinLast = 47011,
};

class CPlayerDlg : public CSkinDialog {
 public:
  static constexpr int kMaxSkinList = 12;
  static constexpr int kPositionRange = 600;
  static constexpr int kVolumeRange = 100;

  // `programDir` is the folder of the program, ending in '/'.
  CPlayerDlg(CSettingsStore& store, QString programDir, QWidget* parent = nullptr);
  ~CPlayerDlg() override;

  PlayerSettings settings;
  // Path the next Open command opens instead of asking the user.
  QString pendingFile;
  QStringList playlist;
  int playlistIndex = 0;
  int loopPlaylist = 0;
  int randomPlay = 0;
  int positionValue = 0;
  std::vector<QString> skinList;

  CCommandDispatcher& dispatcher() { return dispatcher_; }
  void PostCommand(int command);
  void SendCommand(int command);

  // Start-up of the window: first-run step, the skin, trackbars and texts.
  bool OnInitDialog() override;
  void LoadSkin() override;
  // A hand-off from a second launch: `path` replaces the playlist (when
  // given) and the Open command follows; the window comes forward.
  void OnOpenAtom(const QString& path);
  // Shut-down: closes the media and stores "Volume" and "mCurrentSkin".
  void Shutdown();

  void OnSkinButton(const QString& name) override;
  void OnSkinTrackbar(const QString& name, int code, int position) override;
  void OnSkinMouseOver(const QString& name, int x, int y) override;

  QString DefaultSkinPath() const;
  // Loads a skin and gives the trackbars their ranges and values back.
  void LoadSkinPath(const QString& path);
  // The Open menu, with the Load Skin entries found beside the program.
  std::unique_ptr<QMenu> BuildOpenMenu();
  bool smallSkin() const { return smallSkin_; }
  const QString& previousSkin() const { return previousSkin_; }

 protected:
  void customEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class MediaState { kClosed, kStillImage, kOpened };
  void RegisterCommands();
  void ApplyButtonRule(MediaState state);
  void CloseMedia();
  void CloseAndClear();
  void ToggleSmallSkin();
  void LoadSkinEntry(int index);
  void ShowOpenMenu(QPoint screenPoint);

  CSettingsStore& store_;
  QString programDir_;
  CCommandDispatcher dispatcher_;
  bool smallSkin_ = false;
  QString previousSkin_;
};

}  // namespace solvanta
