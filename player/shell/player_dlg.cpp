#include "player/shell/player_dlg.h"

#include <QCloseEvent>
#include <array>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include "player/playlist/file_searcher.h"
#include "player/shell/command_event.h"
#include "player/shell/shell_log.h"
#include "player/shell/skin_switch.h"
#include "player/shell/tooltip_texts.h"
#include "player/skin/skin_control_table.h"
#include "player/skin/skin_events.h"

Q_LOGGING_CATEGORY(lcShell, "solvanta.shell", QtWarningMsg)

namespace solvanta {
namespace {

const QString kPositionSlider = QStringLiteral("IDC_SLIDER1_PLAYBACK_POSITION");
const QString kVolumeSlider = QStringLiteral("IDC_SLIDER1_VOLUME");

constexpr std::array<const char*, 5> kTransportButtons = {
    "ID_PLAYBACK_PLAY", "ID_PLAYBACK_PAUSE", "ID_PLAYBACK_STOP", "ID_JUMP_BACKWARD",
    "ID_JUMP_FORWARD"};
constexpr std::array<const char*, 2> kPlaylistButtons = {"ID_PLAYBACK_NEXTCHAPTER",
                                                          "ID_PLAYBACK_PREVIOUSCHAPTER"};

// The window sits this far from the left and this high above the bottom of
// the work area when it starts.
constexpr int kStartLeft = 160;
constexpr int kStartAboveBottom = 250;

}  // namespace

CPlayerDlg::CPlayerDlg(CSettingsStore& store, QString programDir, QWidget* parent)
    : CSkinDialog(parent), store_(store), programDir_(std::move(programDir)) {
  settings = ReadPlayerSettings(store_);
  RegisterCommands();
}

CPlayerDlg::~CPlayerDlg() = default;

void CPlayerDlg::RegisterCommands() {
  dispatcher_.Add(kCmdMinimize, [this](int) { showMinimized(); });
  dispatcher_.Add(kCmdToggleSmallSkin, [this](int) { ToggleSmallSkin(); });
  dispatcher_.Add(kCmdCloseAndClear, [this](int) { CloseAndClear(); });
  dispatcher_.Add(kCmdExit, [this](int) { close(); });
  dispatcher_.Add(kCmdClose, [this](int) { CloseMedia(); });
  dispatcher_.AddRange(kCmdLoadSkinFirst, kCmdLoadSkinLast,
                       [this](int command) { LoadSkinEntry(command - kCmdLoadSkinFirst); });
}

void CPlayerDlg::PostCommand(int command) {
  QCoreApplication::postEvent(this, new CCommandEvent(command));
}

void CPlayerDlg::SendCommand(int command) { dispatcher_.Dispatch(command); }

QString CPlayerDlg::DefaultSkinPath() const { return programDir_ + QStringLiteral("skin/classic1.ini"); }

bool CPlayerDlg::OnInitDialog() {
  setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta.png")));
  setWindowTitle(QStringLiteral("Solvanta"));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(kStartLeft, screen->availableGeometry().bottom() - kStartAboveBottom);
  }
  if (!pendingFile.isEmpty()) PostCommand(kCmdOpen);

  // The first-run step; the file associations dialog joins it with the
  // file types. It counts as done whatever the user chooses there.
  if (IsFirstRun(store_)) MarkFirstRunDone(store_);

  if (settings.currentSkin.isEmpty()) settings.currentSkin = DefaultSkinPath();
  SetSkinPath(settings.currentSkin);
  CSkinDialog::OnInitDialog();

  ApplyButtonRule(MediaState::kClosed);
  SetTrackbarRange(kPositionSlider, kPositionRange);
  SetTrackbarRange(kVolumeSlider, kVolumeRange);
  for (const char* name : {"ID_SONG_NAME", "TEXT_POS", "ID_PLAYBACK_TIME", "ID_PLAYBACK_STATUS"}) {
    SetText(QString::fromLatin1(name), QString());
  }
  SetTrackbarPos(kPositionSlider, positionValue);
  SetTrackbarPos(kVolumeSlider, settings.volume);
  return true;
}

void CPlayerDlg::LoadSkin() {
  CSkinDialog::LoadSkin();
  // Buttons the skin gives no tooltip get the window's text for their command.
  for (const auto& button : buttons()) {
    if (!button->toolTip().isEmpty()) continue;
    if (const auto text = ToolTipForCommand(LookupControlId(button->controlName))) {
      button->setToolTip(*text);
    }
  }
}

void CPlayerDlg::OnOpenAtom(const QString& path) {
  if (!path.isEmpty()) {
    CloseAndClear();
    pendingFile = path;
    playlist.append(path);
    playlistIndex = 0;
  }
  qCInfo(lcShell).noquote() << "hand-off received; pendingFile:" << pendingFile;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  PostCommand(kCmdOpen);
}

void CPlayerDlg::Shutdown() {
  SendCommand(kCmdClose);
  playlist.clear();
  store_.WriteInt(QStringLiteral("Volume"), settings.volume);
  store_.WriteString(QStringLiteral("mCurrentSkin"), settings.currentSkin);
  store_.Sync();
}

void CPlayerDlg::OnSkinButton(const QString& name) { PostCommand(LookupControlId(name)); }

void CPlayerDlg::OnSkinTrackbar(const QString& name, int, int) {
  if (name == kVolumeSlider) {
    settings.volume = GetTrackbarPos(name);
  } else if (name == kPositionSlider) {
    // Nothing is open that could seek: the position goes back to the start.
    positionValue = 0;
    SetTrackbarPos(name, 0);
  }
}

void CPlayerDlg::OnSkinMouseOver(const QString&, int, int) {
  // Hints come from the program's strings, and it has none for controls.
  SetText(QStringLiteral("TEXT_HINT"), QString());
}

void CPlayerDlg::ApplyButtonRule(MediaState state) {
  for (const char* name : kTransportButtons) {
    EnableButton(QString::fromLatin1(name), state == MediaState::kOpened);
  }
  for (const char* name : kPlaylistButtons) {
    EnableButton(QString::fromLatin1(name), state != MediaState::kClosed);
  }
}

void CPlayerDlg::CloseMedia() {
  positionValue = 0;
  SetTrackbarPos(kPositionSlider, 0);
  ApplyButtonRule(MediaState::kClosed);
  update();
}

void CPlayerDlg::CloseAndClear() {
  CloseMedia();
  playlist.clear();
  playlistIndex = 0;
}

void CPlayerDlg::LoadSkinPath(const QString& path) {
  if (path.isEmpty()) return;
  SetSkinPath(path);
  LoadSkin();
  ApplyButtonRule(MediaState::kClosed);
  SetTrackbarRange(kPositionSlider, kPositionRange);
  SetTrackbarRange(kVolumeSlider, kVolumeRange);
  SetTrackbarPos(kPositionSlider, positionValue);
  SetTrackbarPos(kVolumeSlider, settings.volume);
}

void CPlayerDlg::ToggleSmallSkin() {
  const SkinSwitchResult result =
      solvanta::ToggleSmallSkin({settings.currentSkin, previousSkin_, smallSkin_}, programDir_);
  LoadSkinPath(result.skinToLoad);
  settings.currentSkin = result.state.currentSkin;
  previousSkin_ = result.state.previousSkin;
  smallSkin_ = result.state.smallSkin;
}

void CPlayerDlg::LoadSkinEntry(int index) {
  if (index < 0 || static_cast<size_t>(index) >= skinList.size()) return;
  const QString path = skinList[static_cast<size_t>(index)];
  if (path.isEmpty()) return;
  LoadSkinPath(path);
  settings.currentSkin = path;
}

std::unique_ptr<QMenu> CPlayerDlg::BuildOpenMenu() {
  auto menu = std::make_unique<QMenu>(this);
  auto add = [](QMenu& to, int command, const QString& text) {
    to.addAction(text)->setData(command);
  };
  add(*menu, kCmdOpen, QStringLiteral("Open Media Files"));
  add(*menu, kCmdOpenLocation, QStringLiteral("Open Location"));
  add(*menu, kCmdOpenPlaylist, QStringLiteral("Open Playlist"));
  menu->addSeparator();
  add(*menu, kCmdSettings, QStringLiteral("Settings"));
  QMenu* skins = menu->addMenu(QStringLiteral("Load Skin"));
  skins->addSeparator();
  skinList.clear();
  std::vector<std::string> found;
  CFileSearcher(CFileSearcher::kSkinFiles).Search(QFile::encodeName(programDir_).toStdString(), found);
  for (const std::string& file : found) {
    if (skinList.size() == kMaxSkinList) break;
    const QString path = QFile::decodeName(QByteArray::fromStdString(file));
    add(*skins, kCmdLoadSkinFirst + static_cast<int>(skinList.size()), QFileInfo(path).completeBaseName());
    skinList.push_back(path);
  }
  menu->addSeparator();
  add(*menu, kCmdHomepage, QStringLiteral("Homepage"));
  menu->addSeparator();
  add(*menu, kCmdHelp, QStringLiteral("Help"));
  add(*menu, kCmdAbout, QStringLiteral("&About"));
  add(*menu, kCmdExit, QStringLiteral("E&xit"));
  return menu;
}

void CPlayerDlg::ShowOpenMenu(QPoint screenPoint) {
  const auto menu = BuildOpenMenu();
  if (const QAction* chosen = menu->exec(screenPoint)) PostCommand(chosen->data().toInt());
}

void CPlayerDlg::customEvent(QEvent* event) {
  if (event->type() == CCommandEvent::EventType()) {
    dispatcher_.Dispatch(static_cast<CCommandEvent*>(event)->command());
  } else if (event->type() == CPopupScreenPointEvent::EventType()) {
    const auto* popup = static_cast<CPopupScreenPointEvent*>(event);
    if (popup->button() == Qt::RightButton) ShowOpenMenu(popup->screenPoint());
  }
}

void CPlayerDlg::closeEvent(QCloseEvent* event) {
  SendCommand(kCmdClose);
  done(1);
  event->accept();
}

void CPlayerDlg::keyPressEvent(QKeyEvent* event) {
  // Escape never closes the player.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  const QString text = event->text();
  if (text == QLatin1String("k")) {
    PostCommand(kCmdToggleSmallSkin);
  } else if (text == QLatin1String(" ")) {
    PostCommand(kCmdClose);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void CPlayerDlg::mouseReleaseEvent(QMouseEvent* event) {
  CSkinDialog::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) ShowOpenMenu(event->globalPosition().toPoint());
}

}  // namespace solvanta
