#pragma once
// The player's main window: the skinned face, its settings and playlist
// state, the engine in use, and the dispatcher that every command number
// passes through.
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "player/disc/disc_control.h"
#include "player/playlist/playlist_model.h"
#include "player/shell/command_dispatcher.h"
#include "player/shell/command_keys.h"
#include "player/shell/engine_api.h"
#include "player/shell/player_settings.h"
#include "player/shell/settings_dlg.h"
#include "player/shell/status_display.h"
#include "player/skin/skin_dialog.h"

class QMenu;

namespace solvanta {

class CPlaylistDlg;
class CSkinApplicationState;

// Commands the main window handles itself.
enum PlayerCommand : int {
  kCmdMinimize = 8,
  kCmdToggleSmallSkin = 12,
  kCmdToggleLoop = 1050,
  kCmdCloseAndClear = 1051,
  kCmdAbout = 40001,
  kCmdExit = 40002,
  kCmdPlay = 40003,
  kCmdPause = 40004,
  kCmdStop = 40005,
  kCmdFastForward = 40006,
  kCmdFastBackward = 40007,
  kCmdNext = 40008,
  kCmdPrevious = 40009,
  kCmdParentalLevel = 40014,
  kCmdClosedCaption = 40015,
  kCmdFullScreen = 40016,
  kCmdOpen = 40018,
  kCmdStepForward = 40029,
  kCmdClose = 40047,
  kCmdToggleAutoStart = 40050,
  kCmdPlayDisc = 40051,
  kCmdOpenLocation = 40077,
  kCmdOpenPlaylist = 40079,
  kCmdSettings = 40080,
  kCmdHomepage = 40081,
  kCmdHelp = 40082,
  kCmdOpenDriveFirst = 46400,
  kCmdEjectDriveFirst = 46500,
  kCmdLoadSkinFirst = 47000,
  kCmdLoadSkinLast = 47011,
};

// What the main window asks of the desktop and of dialogs that come from
// elsewhere. Each has a default on the real desktop; tests replace them.
struct ShellServices {
  // Makes the engines; without one nothing can be opened.
  EngineFactory* engines = nullptr;
  // Hands an address or a local file to the desktop's opener.
  std::function<bool(const QUrl& url)> openUrl;
  // The files chosen in the open-file chooser; empty when cancelled.
  std::function<QStringList(QWidget* parent)> chooseFiles;
  // The address typed in the URL dialog; nothing when cancelled.
  std::function<std::optional<QString>(QWidget* parent)> askUrl;
  // Runs the Settings dialog on `data`; true for OK.
  std::function<bool(SettingsDialogData& data, QWidget* parent)> runSettings;
  // A modal message on the main window.
  std::function<void(QWidget* parent, const QString& text, const QString& caption)> showMessage;
  // The About box.
  std::function<void(QWidget* parent)> aboutDialog;
  // The file associations dialog; nothing while unset.
  std::function<void(QWidget* parent)> fileTypesDialog;
};

class CPlayerDlg : public CSkinDialog, public EngineHost, public PlaylistHost, public DiscHost {
 public:
  static constexpr int kMaxSkinList = 12;
  static constexpr int kPositionRange = 600;
  static constexpr int kVolumeRange = 100;
  static constexpr int kAutoStartTimerMs = 3000;
  // Drives the Open and Eject menus offer (46400..46407, 46500..46507).
  static constexpr int kMaxDriveItems = 8;

  // `programDir` is the folder of the program, ending in '/'.
  CPlayerDlg(CSettingsStore& store, QString programDir, QWidget* parent = nullptr);
  ~CPlayerDlg() override;

  PlayerSettings settings;
  ShellServices services;
  // Path the next Open command opens instead of asking the user.
  QString pendingFile;
  PlaylistModel playlist;
  int positionValue = 0;
  std::vector<QString> skinList;

  CCommandDispatcher& dispatcher() { return dispatcher_; }
  void PostCommand(int command) override;
  void SendCommand(int command);

  // EngineHost.
  void PostUpdateStatus() override;
  const PlayerSettings& Settings() const override { return settings; }
  QWidget* MainWindow() override { return this; }
  void HandleChar(QChar ch) override;
  void OnOperationProhibited() override;

  // PlaylistHost.
  void OpenEntry(const QString& entry) override;
  // Close (40047): the open media goes, the buttons show nothing open.
  void CloseMedia() override;

  // DiscHost.
  void CloseAndClear() override;
  void AppendToPlaylist(const QString& location) override;
  void OpenThroughPending(const QString& path) override;
  void OpenClipDirectly(const QString& location) override;
  QString CurrentMediaLocation() const override;
  void ShowError(const QString& text, const QString& caption) override;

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

  // Timer 3's tick: with auto-start on and nothing open, look for a disc.
  void OnAutoStartTimer();
  // Writes the status fields from the open engine (or nothing open).
  void RefreshStatus();
  // The prohibited marker's clock (milliseconds); tests bring their own.
  void SetClock(ProhibitedMarker::Clock clock) { prohibited_ = ProhibitedMarker(std::move(clock)); }
  // Where the trackbars raise "skip the next refresh"; the application
  // object unless set.
  void SetApplicationState(CSkinApplicationState* state) { appState_ = state; }

  // The drives; the system's unless set before start-up.
  void SetDiscControl(std::unique_ptr<DiscControl> discs) { discs_ = std::move(discs); }
  DiscControl* discControl() const { return discs_.get(); }
  CPlaylistDlg* playlistDialog() const { return playlistDlg_.get(); }

  ClipEngine* clipEngine() const { return clip_.get(); }
  DvdEngine* dvdEngine() const { return dvd_.get(); }
  OpenMedia openMedia() const;

  QString DefaultSkinPath() const;
  QUrl HelpUrl() const;
  static QUrl HomepageUrl();
  // Loads a skin and gives the trackbars their ranges and values back.
  void LoadSkinPath(const QString& path);
  // The Open menu, with the Load Skin entries found beside the program.
  std::unique_ptr<QMenu> BuildOpenMenu();
  // The drive menu of the eject button; null with fewer than two drives.
  std::unique_ptr<QMenu> BuildEjectMenu();
  bool smallSkin() const { return smallSkin_; }
  const QString& previousSkin() const { return previousSkin_; }
  const QTimer& autoStartTimer() const { return autoStartTimer_; }

 protected:
  void customEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class MediaState { kClosed, kStillImage, kOpened };
  void RegisterCommands();
  // Runs `dvd` with a DVD open, `clip` with a clip open.
  void ForEngine(const std::function<void(DvdEngine&)>& dvd, const std::function<void(ClipEngine&)>& clip);
  void ApplyButtonRule(MediaState state);
  void ApplyOpenedRule();
  void Open();
  void OpenClip(const QString& path);
  void OpenDvd(const QString& path);
  void OpenPlaylistFile(const QString& path);
  void ShowEjectMenu(QPoint screenPoint);
  // Calls into an engine. An engine may wait inside a call (its message
  // boxes run their own event loop); what arrives meanwhile is deferred.
  void EngineCall(const std::function<void()>& call);
  // Runs `work` now, or, while an engine call is under way, once it has
  // returned: nothing may close an engine in the middle of its own call.
  void RunOrDefer(std::function<void()> work);
  void OpenLocation();
  void RunSettings();
  void ParentalLevel();
  void ApplyVolume();
  void SeekToTrackbar(int position);
  void ToggleSmallSkin();
  void LoadSkinEntry(int index);
  void ShowOpenMenu(QPoint screenPoint);

  CSettingsStore& store_;
  QString programDir_;
  CCommandDispatcher dispatcher_;
  std::unique_ptr<ClipEngine> clip_;
  std::unique_ptr<DvdEngine> dvd_;
  std::unique_ptr<DiscControl> discs_;
  std::unique_ptr<CPlaylistDlg> playlistDlg_;
  ProhibitedMarker prohibited_;
  StatusWriter statusWriter_;
  CSkinApplicationState* appState_ = nullptr;
  QTimer autoStartTimer_;
  int engineCalls_ = 0;
  std::vector<std::function<void()>> deferred_;
  bool smallSkin_ = false;
  QString previousSkin_;
};

}  // namespace solvanta
