/*
 * Runs the main window: keys, skin buttons, menus, timers and hand-offs become command numbers,
 * and the dispatcher turns these into calls on the open DVD or clip engine, the playlist or the
 * discs. Posted commands come back through customEvent to SendCommand. Calls into an engine go
 * through EngineCall, and commands arriving meanwhile wait in deferred_, so an engine isn't
 * destroyed while one of its methods is running. Opening media passes through pendingFile and
 * kCmdOpen, and CloseMedia brings the window back to its empty state. The status texts are read
 * from the engine on each repaint.
 */
#include "player/shell/player_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <array>
#include <utility>

#include "player/playlist/file_searcher.h"
#include "player/playlist/playlist_dlg.h"
#include "player/shell/about_dlg.h"
#include "player/shell/command_event.h"
#include "player/shell/open_media_filters.h"
#include "player/shell/shell_log.h"
#include "player/shell/skin_switch.h"
#include "player/shell/tooltip_texts.h"
#include "player/shell/url_dlg.h"
#include "player/skin/skin_app_state.h"
#include "player/skin/skin_control_table.h"
#include "player/skin/skin_events.h"

Q_LOGGING_CATEGORY(lcShell, "solvanta.shell", QtWarningMsg)

#ifndef SOLVANTA_HOMEPAGE
#define SOLVANTA_HOMEPAGE "https://www.kestrelvan.example/solvanta/"
#endif

namespace solvanta {
namespace {

const QString kPositionSlider = QStringLiteral("IDC_SLIDER1_PLAYBACK_POSITION");
const QString kVolumeSlider = QStringLiteral("IDC_SLIDER1_VOLUME");

// Control names as the skin knows them. ApplyButtonRule enables this group for opened media alone,
// while the playlist pair below also stays enabled for a still image, so that a list of pictures
// can be stepped through.
constexpr std::array<const char*, 5> kTransportButtons = {
    "ID_PLAYBACK_PLAY", "ID_PLAYBACK_PAUSE", "ID_PLAYBACK_STOP", "ID_JUMP_BACKWARD",
    "ID_JUMP_FORWARD"};
constexpr std::array<const char*, 2> kPlaylistButtons = {"ID_PLAYBACK_NEXTCHAPTER",
                                                          "ID_PLAYBACK_PREVIOUSCHAPTER"};

// The window sits this far from the left and this high above the bottom of
// the work area when it starts.
constexpr int kStartLeft = 160;
constexpr int kStartAboveBottom = 250;

// The DVD engine's own dialogs and information views.
constexpr std::array<int, 11> kDvdDialogs = {40012, 40013, 40017, 40024, 40025, 40026,
                                             40030, 40031, 40032, 40033, 40035};

// Carries no data: RefreshStatus reads the engines when the event is handled, so the texts show
// the state at that moment and not at posting. The type number is registered once, on first use.
class CUpdateStatusEvent : public QEvent {
 public:
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  CUpdateStatusEvent() : QEvent(EventType()) {}
};

// Holds just the services that need no window state. The constructor adds the settings and about
// dialogs, which capture the window; engines and fileTypesDialog are left to the owner, and the
// code that uses them tests for their absence.
ShellServices DefaultServices() {
  ShellServices s;
  s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  s.chooseFiles = [](QWidget* parent) {
    const QStringList filters = OpenMediaFileFilters();
    // Passed by address below, where Qt reads it as the filter to preselect and writes back the
    // user's choice; the written value is dropped.
    QString selected = filters.front();
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Open Media File..."), QString(),
                                         filters.join(QStringLiteral(";;")), &selected);
  };
  s.askUrl = [](QWidget* parent) { return AskForUrl(parent); };
  s.showMessage = [](QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox::information(parent, caption, text);
  };
  return s;
}

QIcon MenuIcon(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

}  // namespace

CPlayerDlg::CPlayerDlg(CSettingsStore& store, QString programDir, QWidget* parent)
    : CSkinDialog(parent),
      services(DefaultServices()),
      playlist(*this),
      store_(store),
      programDir_(std::move(programDir)),
      statusWriter_(
          [this](const QString& name, const QString& text) {
            qCInfo(lcShell).noquote() << "status" << name << '=' << text;
            SetText(name, text);
          },
                    [this](int position) { SetTrackbarPos(kPositionSlider, position); }) {
  settings = ReadPlayerSettings(store_);
  // The services are looked up when a dialog runs, not copied here, so the owner can still set or
  // replace fileTypesDialog and openUrl after construction.
  services.runSettings = [this](SettingsDialogData& values, QWidget* owner) {
    CSettingsDlg dialog(values, owner, {}, [this] {
      if (services.fileTypesDialog) services.fileTypesDialog(this);
    });
    return dialog.exec() == QDialog::Accepted;
  };
  services.aboutDialog = [this](QWidget* owner) {
    CAboutDlg(HomepageUrl(), services.openUrl, owner).exec();
  };
  // Configured here but started in OnInitDialog, so no tick arrives for a window that was built
  // and then given up because another instance took the file.
  autoStartTimer_.setInterval(kAutoStartTimerMs);
  connect(&autoStartTimer_, &QTimer::timeout, this, [this] { OnAutoStartTimer(); });
  RegisterCommands();
}

CPlayerDlg::~CPlayerDlg() {
  // The engines reach back into this window until they are gone.
  dvd_.reset();
  clip_.reset();
}

// Runs the function that fits the open engine. An empty function means the command has no meaning
// for that kind of media, so the command then does nothing, as it does when nothing is open.
void CPlayerDlg::ForEngine(const std::function<void(DvdEngine&)>& dvd,
                           const std::function<void(ClipEngine&)>& clip) {
  if (dvd_ && dvd) EngineCall([&] { dvd(*dvd_); });
  if (clip_ && clip) EngineCall([&] { clip(*clip_); });
}

void CPlayerDlg::RegisterCommands() {
  auto& d = dispatcher_;
  // The handlers keep their own copies of both functions, since they outlive this method. The
  // command number isn't passed on; a function that needs it captures it, as the DVD dialogs do.
  auto both = [this](int command, std::function<void(DvdEngine&)> dvd, std::function<void(ClipEngine&)> clip) {
    dispatcher_.Add(command, [this, dvd, clip](int) { ForEngine(dvd, clip); });
  };
  d.Add(kCmdMinimize, [this](int) { showMinimized(); });
  d.Add(kCmdToggleSmallSkin, [this](int) { ToggleSmallSkin(); });
  d.Add(kCmdToggleLoop, [this](int) {
    playlist.ToggleLoop();
    update();
  });
  d.Add(kCmdCloseAndClear, [this](int) { CloseAndClear(); });
  d.Add(kCmdAbout, [this](int) { services.aboutDialog(this); });
  // Posted, as a close from outside would be, so it never lands inside a command.
  d.Add(kCmdExit, [this](int) { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
  both(kCmdPlay, [](DvdEngine& e) { e.Play(); }, [](ClipEngine& e) { e.Play(); });
  both(kCmdPause, [](DvdEngine& e) { e.Pause(); }, [](ClipEngine& e) { e.Pause(); });
  both(kCmdStop, [](DvdEngine& e) { e.Stop(); }, [](ClipEngine& e) { e.Stop(); });
  // The two engines take backward speed differently: the DVD engine gets the plain value, the clip
  // engine the negated one. With fastBackward at 8, the calls are ScanBackward(8) and
  // FastBackward(-8.0f). The slow rates further down follow the same pattern.
  both(kCmdFastForward, [this](DvdEngine& e) { e.ScanForward(settings.fastForward); },
       [this](ClipEngine& e) { e.FastForward(static_cast<float>(settings.fastForward)); });
  both(kCmdFastBackward, [this](DvdEngine& e) { e.ScanBackward(settings.fastBackward); },
       [this](ClipEngine& e) { e.FastBackward(-static_cast<float>(settings.fastBackward)); });
  // A DVD moves by chapter, a clip by playlist entry. When the playlist answers with OpenEntry,
  // the opening is posted, so the current clip is replaced after this call has returned.
  both(kCmdNext, [](DvdEngine& e) { e.NextChapter(); }, [this](ClipEngine&) { playlist.PlayNext(); });
  both(kCmdPrevious, [](DvdEngine& e) { e.PreviousChapter(); }, [this](ClipEngine&) { playlist.PlayPrevious(); });
  both(40010, [](DvdEngine& e) { e.RootMenu(); }, {});
  both(40011, [](DvdEngine& e) { e.TitleMenu(); }, {});
  for (int command : kDvdDialogs) {
    both(command, [command](DvdEngine& e) { e.RunDialog(command); }, {});
  }
  d.Add(kCmdParentalLevel, [this](int) { ParentalLevel(); });
  both(kCmdClosedCaption, [](DvdEngine& e) { e.ToggleClosedCaptions(); }, {});
  both(kCmdFullScreen, [](DvdEngine& e) { e.ToggleFullScreen(); }, [](ClipEngine& e) { e.ToggleFullScreen(); });
  d.Add(kCmdOpen, [this](int) { Open(); });
  both(40022, [](DvdEngine& e) { e.SaveBookmark(); }, {});
  both(40023, [](DvdEngine& e) { e.RestoreBookmark(); }, {});
  both(kCmdStepForward, [](DvdEngine& e) { e.StepForward(); }, [](ClipEngine& e) { e.Step(1); });
  // Size is given as multiplier over divider: 40036 is 1/1, 40037 is 1/2 and 40039 is 2/1.
  for (const auto& [command, multiplier, divider] : {std::array{40036, 1, 1}, std::array{40037, 1, 2},
                                                     std::array{40039, 2, 1}}) {
    both(command, [multiplier, divider](DvdEngine& e) { e.SetVideoSize(multiplier, divider); },
         [multiplier, divider](ClipEngine& e) { e.SetVideoSize(multiplier, divider); });
  }
  both(40044, [](DvdEngine& e) { e.ToggleMute(); }, [](ClipEngine& e) { e.ToggleMute(); });
  d.Add(kCmdClose, [this](int) { CloseMedia(); });
  both(40048, {}, [](ClipEngine& e) { e.ToggleRepeat(); });
  d.Add(kCmdToggleAutoStart, [this](int) {
    settings.autoStart = settings.autoStart ? 0 : 1;
    if (discs_) discs_->RearmAll();
  });
  d.Add(kCmdPlayDisc, [this](int) {
    if (!discs_) return;
    discs_->RearmAll();
    discs_->ScanForDisc();
  });
  // The command's offset in the range is the zero-based drive index, the same sum BuildOpenMenu
  // stores in its items: kCmdOpenDriveFirst + 2 plays drive 2. Ejecting works alike with its own
  // range. discs_ may still be null before OnInitDialog.
  d.AddRange(kCmdOpenDriveFirst, kCmdOpenDriveFirst + kMaxDriveItems - 1, [this](int command) {
    if (discs_) discs_->PlayDisc(command - kCmdOpenDriveFirst);
  });
  d.AddRange(kCmdEjectDriveFirst, kCmdEjectDriveFirst + kMaxDriveItems - 1, [this](int command) {
    if (discs_) discs_->ToggleDoor(command - kCmdEjectDriveFirst);
  });
  d.Add(kCmdOpenPlaylist, [this](int) {
    if (!playlistDlg_) return;
    playlistDlg_->show();
    playlistDlg_->raise();
    playlistDlg_->activateWindow();
  });
  both(40052, [](DvdEngine& e) { e.VolumeUp(); }, [](ClipEngine& e) { e.VolumeUp(); });
  both(40053, [](DvdEngine& e) { e.VolumeDown(); }, [](ClipEngine& e) { e.VolumeDown(); });
  both(40054, [](DvdEngine& e) { e.OverlayBrightness(); }, {});
  for (const auto& [command, channel] : {std::pair{40058, 1}, std::pair{40059, -1}, std::pair{40060, 0}}) {
    both(command, [channel](DvdEngine& e) { e.SetChannel(channel); },
         [channel](ClipEngine& e) { e.SetChannel(channel); });
  }
  // Skip takes a signed distance, so the backward setting is negated for both engines: a
  // skipBackward of 10 becomes Skip(-10).
  both(40061, [this](DvdEngine& e) { e.Skip(settings.skipForward); },
       [this](ClipEngine& e) { e.Skip(settings.skipForward); });
  both(40062, [this](DvdEngine& e) { e.Skip(-settings.skipBackward); },
       [this](ClipEngine& e) { e.Skip(-settings.skipBackward); });
  both(40063, [this](DvdEngine& e) { e.ScanForward(static_cast<double>(settings.slowForward)); },
       [this](ClipEngine& e) { e.FastForward(settings.slowForward); });
  both(40064, [this](DvdEngine& e) { e.ScanBackward(static_cast<double>(settings.slowBackward)); },
       [this](ClipEngine& e) { e.FastBackward(-settings.slowBackward); });
  both(40065, {}, [](ClipEngine& e) { e.Step(-1); });
  both(40066, {}, [](ClipEngine& e) { e.Capture(); });
  both(40067, {}, [](ClipEngine& e) { e.OpenCapture(); });
  d.Add(kCmdOpenLocation, [this](int) { OpenLocation(); });
  d.Add(kCmdSettings, [this](int) { RunSettings(); });
  d.Add(kCmdHomepage, [this](int) { services.openUrl(HomepageUrl()); });
  d.Add(kCmdHelp, [this](int) { services.openUrl(HelpUrl()); });
  d.AddRange(kCmdLoadSkinFirst, kCmdLoadSkinLast,
             [this](int command) { LoadSkinEntry(command - kCmdLoadSkinFirst); });
}

// Returns before the command runs; customEvent picks it up later. Qt's event queue owns the event
// and deletes it. Use this where the caller must finish first, for instance a skin button whose
// command loads another skin.
void CPlayerDlg::PostCommand(int command) {
  QCoreApplication::postEvent(this, new CCommandEvent(command));
}

// The command has run by the time this returns, unless an engine call is under way; then it is
// queued and the caller must not count on its effect.
void CPlayerDlg::SendCommand(int command) {
  RunOrDefer([this, command] { dispatcher_.Dispatch(command); });
}

// Work may run long after the caller has returned, so it must capture its arguments by value and
// check the window's state when it runs, not when it is queued.
void CPlayerDlg::RunOrDefer(std::function<void()> work) {
  if (engineCalls_ > 0) {
    deferred_.push_back(std::move(work));
  } else {
    work();
  }
}

// engineCalls_ counts nesting, since an engine may call back into the window or run its own event
// loop. If a call nests once, the inner return leaves the count at 1 and deferred_ untouched; the
// outer return brings it to 0 and releases the queue. Without this, a close arriving in between
// would delete the engine whose method is still on the stack.
void CPlayerDlg::EngineCall(const std::function<void()>& call) {
  ++engineCalls_;
  call();
  if (--engineCalls_ > 0 || deferred_.empty()) return;
  // Each waiting piece of work gets its own turn of the event loop.
  for (auto& next : std::exchange(deferred_, {})) {
    QMetaObject::invokeMethod(this, [this, next] { RunOrDefer(next); }, Qt::QueuedConnection);
  }
}

void CPlayerDlg::PostUpdateStatus() { QCoreApplication::postEvent(this, new CUpdateStatusEvent); }

// The repaint leads to RefreshStatus, which passes prohibited_.Showing() on to the DVD status
// texts.
void CPlayerDlg::OnOperationProhibited() {
  prohibited_.Stamp();
  update();
}

OpenMedia CPlayerDlg::openMedia() const {
  if (dvd_) return OpenMedia::kDvd;
  if (clip_) return OpenMedia::kClip;
  return OpenMedia::kNothing;
}

// 'k' and the blank are tested before the letter table, so they mean the same whatever is open.
// The other letters depend on the open media, and the table also says whether the command runs at
// once or is posted.
void CPlayerDlg::HandleChar(QChar ch) {
  if (ch == u'k') {
    PostCommand(kCmdToggleSmallSkin);
  } else if (ch == u' ') {
    PostCommand(kCmdClose);
  } else if (const auto letter = CommandForLetter(ch, openMedia())) {
    if (letter->immediate) {
      SendCommand(letter->command);
    } else {
      PostCommand(letter->command);
    }
  }
}

QString CPlayerDlg::DefaultSkinPath() const { return programDir_ + QStringLiteral("skin/classic1.ini"); }

QUrl CPlayerDlg::HelpUrl() const { return QUrl::fromLocalFile(programDir_ + QStringLiteral("help/Overview.htm")); }

QUrl CPlayerDlg::HomepageUrl() { return QUrl(QStringLiteral(SOLVANTA_HOMEPAGE)); }

// Called once before the window is shown. The skin path must be settled before the base class
// initialises, and the controls can take ranges, positions and texts after that.
bool CPlayerDlg::OnInitDialog() {
  setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta.png")));
  setWindowTitle(QStringLiteral("Solvanta"));
  autoStartTimer_.start();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // QRect::bottom() is the last row inside the area, so a work area of 1080 rows from 0 gives
    // 1079 - 250 = 829 as the top of the window.
    move(kStartLeft, screen->availableGeometry().bottom() - kStartAboveBottom);
  }
  // Posted because the skin and its controls are set up further down.
  if (!pendingFile.isEmpty()) PostCommand(kCmdOpen);
  if (!discs_) discs_ = CreateSystemDiscControl(*this);
  discs_->FillDriveTable();
  playlistDlg_ = std::make_unique<CPlaylistDlg>(playlist, this);
  PlaylistPrompts prompts;
  prompts.askLocation = [this](QWidget* parent) { return services.askUrl(parent); };
  playlistDlg_->SetPrompts(prompts);

  // The first-run step; the file associations dialog joins it with the
  // file types. It counts as done whatever the user chooses there.
  if (IsFirstRun(store_)) {
    if (services.fileTypesDialog) services.fileTypesDialog(this);
    MarkFirstRunDone(store_);
  }

  if (settings.currentSkin.isEmpty()) settings.currentSkin = DefaultSkinPath();
  SetSkinPath(settings.currentSkin);
  CSkinDialog::OnInitDialog();

  ApplyButtonRule(MediaState::kClosed);
  SetTrackbarRange(kPositionSlider, kPositionRange);
  SetTrackbarRange(kVolumeSlider, kVolumeRange);
  for (const char* name : {"ID_SONG_NAME", "TEXT_POS", "ID_PLAYBACK_TIME", "ID_PLAYBACK_STATUS"}) {
    SetText(QString::fromLatin1(name), QString());
  }
  // The texts were just emptied directly, not through statusWriter_, so what it remembers of
  // earlier writes no longer describes the controls. LoadSkin has the same need after replacing
  // the skin.
  statusWriter_.Forget();
  SetTrackbarPos(kPositionSlider, positionValue);
  SetTrackbarPos(kVolumeSlider, settings.volume);
  return true;
}

// The tooltip is found through the same LookupControlId that OnSkinButton uses, so it describes
// the command a click will post. A tooltip from the skin wins over the window's text.
void CPlayerDlg::LoadSkin() {
  CSkinDialog::LoadSkin();
  statusWriter_.Forget();
  // Buttons the skin gives no tooltip get the window's text for their command.
  for (const auto& button : buttons()) {
    if (!button->toolTip().isEmpty()) continue;
    if (const auto text = ToolTipForCommand(LookupControlId(button->controlName))) {
      button->setToolTip(*text);
    }
  }
}

// With a path, the open media and the playlist give way to that file. With an empty path both are
// left alone and kCmdOpen finds whatever is in pendingFile; if that is empty too, the user gets
// the file chooser.
void CPlayerDlg::OnOpenAtom(const QString& path) {
  qCInfo(lcShell).noquote() << "hand-off received; pendingFile:" << (path.isEmpty() ? pendingFile : path);
  RunOrDefer([this, path] {
    if (!path.isEmpty()) {
      CloseAndClear();
      pendingFile = path;
      playlist.Replace({path});
    }
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    PostCommand(kCmdOpen);
  });
}

// Run calls this after the modal loop has ended. closeEvent has usually closed the media already,
// and a second close merely resets the controls. Volume and current skin are saved here, whereas
// RunSettings stores its values as soon as they are accepted.
void CPlayerDlg::Shutdown() {
  SendCommand(kCmdClose);
  autoStartTimer_.stop();
  playlist.Clear();
  store_.WriteInt(QStringLiteral("Volume"), settings.volume);
  store_.WriteString(QStringLiteral("mCurrentSkin"), settings.currentSkin);
  store_.Sync();
}

void CPlayerDlg::OnSkinButton(const QString& name) { PostCommand(LookupControlId(name)); }

// The position is read back from the trackbar, so the two numbers passed in go unused.
void CPlayerDlg::OnSkinTrackbar(const QString& name, int, int) {
  if (name == kVolumeSlider) {
    settings.volume = GetTrackbarPos(name);
    ApplyVolume();
  } else if (name == kPositionSlider) {
    SeekToTrackbar(GetTrackbarPos(name));
  }
}

// Scales the slider to the media's length and needs a length above zero. On a DVD of 7325 seconds
// the middle of the range gives 3662.5, cut to 3662, which is sent as 1 hour, 1 minute and 2
// seconds. A clip gets the scaled value in the unit of its stopPosition.
void CPlayerDlg::SeekToTrackbar(int position) {
  positionValue = position;
  bool seeked = false;
  if (dvd_) {
    const qint64 total = dvd_->totalSeconds();
    if (total > 0) {
      const auto target = static_cast<qint64>(static_cast<double>(total) * position / kPositionRange);
      EngineCall([this, target] {
        dvd_->PlayAtTime(static_cast<int>(target / 3600), static_cast<int>(target % 3600 / 60),
                         static_cast<int>(target % 60), 0);
      });
      seeked = true;
    }
  } else if (clip_) {
    const qint64 length = clip_->stopPosition();
    if (length > 0) {
      EngineCall([this, length, position] {
        clip_->SeekTo(static_cast<qint64>(static_cast<double>(length) * position / kPositionRange));
      });
      seeked = true;
    }
  }
  if (!seeked) {
    // Nothing that could seek: the position goes back to the start.
    positionValue = 0;
    SetTrackbarPos(kPositionSlider, 0);
  }
}

// Turns the slider's value into a fraction: 75 becomes 0.75. The open methods call it too, because
// a new engine doesn't know the window's volume.
void CPlayerDlg::ApplyVolume() {
  const double fraction = settings.volume * 0.01;
  ForEngine([fraction](DvdEngine& e) { e.SetVolume(fraction); },
            [fraction](ClipEngine& e) { e.SetVolume(fraction); });
}

void CPlayerDlg::OnSkinMouseOver(const QString&, int, int) {
  // Hints come from the program's strings, and it has none for controls.
  SetText(QStringLiteral("TEXT_HINT"), QString());
}

// skipNextStatusRefresh works once: it suppresses a single refresh and is cleared by it. An
// appState_ set on the window takes precedence over the shared instance, and having neither is
// allowed.
void CPlayerDlg::RefreshStatus() {
  CSkinApplicationState* state = appState_ != nullptr ? appState_ : CSkinApplicationState::Instance();
  if (state != nullptr && state->skipNextStatusRefresh != 0) {
    state->skipNextStatusRefresh = 0;
    return;
  }
  StatusTexts texts;
  if (dvd_) {
    texts = StatusForDvd(*dvd_, prohibited_.Showing(), playlist.loopPlaylist());
  } else if (clip_) {
    texts = StatusForClip(*clip_, playlist.loopPlaylist());
  } else {
    texts = StatusForNothing(playlist.loopPlaylist());
  }
  // Texts without a position leave the last known slider value in place, which LoadSkinPath uses
  // to restore the slider in a new skin.
  if (texts.position) positionValue = *texts.position;
  statusWriter_.Write(texts);
}

void CPlayerDlg::ApplyButtonRule(MediaState state) {
  qCInfo(lcShell) << "buttons:"
                  << (state == MediaState::kOpened ? "opened" : state == MediaState::kClosed ? "closed" : "still");
  for (const char* name : kTransportButtons) {
    EnableButton(QString::fromLatin1(name), state == MediaState::kOpened);
  }
  for (const char* name : kPlaylistButtons) {
    EnableButton(QString::fromLatin1(name), state != MediaState::kClosed);
  }
}

// Derives the state from the engines instead of remembering it, so the rule can be applied again
// at any time, as LoadSkinPath does once a new skin has brought new buttons.
void CPlayerDlg::ApplyOpenedRule() {
  if (clip_ && clip_->isStillImage()) {
    ApplyButtonRule(MediaState::kStillImage);
  } else if (clip_ || dvd_) {
    ApplyButtonRule(MediaState::kOpened);
  } else {
    ApplyButtonRule(MediaState::kClosed);
  }
}

// pendingFile has priority and is used up here, so a later kCmdOpen asks the user again. Whoever
// set it has already dealt with the playlist, which must survive when the file is one of its own
// entries; a choice in the dialog replaces the list. Cancelling the dialog leaves the playing
// media untouched.
void CPlayerDlg::Open() {
  QString path;
  if (!pendingFile.isEmpty()) {
    path = pendingFile;
    pendingFile.clear();
  } else {
    const QStringList chosen = services.chooseFiles(this);
    if (chosen.isEmpty()) return;
    CloseAndClear();
    playlist.Replace(chosen);
    path = chosen.front();
  }
  if (IsPlaylistFile(path)) {
    OpenPlaylistFile(path);
    return;
  }
  // Paints at once; update() would wait for the event loop, which the opening below can hold up.
  repaint();
  CloseMedia();
  // The path is opened as given: names on this system are case-sensitive.
  if (IsDvdPath(path)) {
    OpenDvd(path);
  } else {
    OpenClip(path);
  }
}

// A successful load may still bring notes, which are shown before the first entry plays. On
// failure the error comes first, the notes go on the next line and nothing is played.
void CPlayerDlg::OpenPlaylistFile(const QString& path) {
  const PlaylistFileResult result = playlist.LoadPlaylistFile(path);
  QString message = result.ok ? result.notes : result.error;
  if (!result.ok && !result.notes.isEmpty()) message += u'\n' + result.notes;
  if (!message.isEmpty()) services.showMessage(this, message, QStringLiteral("Solvanta"));
  if (result.ok) playlist.PlayIndex(0);
}

void CPlayerDlg::OpenClip(const QString& path) {
  if (services.engines == nullptr) return;
  qCInfo(lcShell).noquote() << "opening:" << path;
  // Full screen applies if the stored option asks for it or if the last clip was left in full
  // screen, which CloseMedia records in settings. That carries full screen from one playlist entry
  // to the next.
  const bool fullScreen = store_.ReadInt(QStringLiteral("g_bFullscreen"), 0) == 1 || settings.fullScreenOnPlay != 0;
  clip_ = services.engines->CreateClipEngine(*this, fullScreen);
  if (!clip_) return;
  bool opened = false;
  // A command sent while the engine opens, such as a close, waits until Open has returned and
  // clip_ is no longer in use.
  EngineCall([&] { opened = clip_->Open(path); });
  if (!opened) {
    // The engine has told the user why; nothing stays open.
    CloseMedia();
    return;
  }
  ApplyOpenedRule();
  ApplyVolume();
  update();
}

void CPlayerDlg::OpenDvd(const QString& path) {
  if (services.engines == nullptr) return;
  qCInfo(lcShell).noquote() << "opening:" << path;
  dvd_ = services.engines->CreateDvdEngine(*this);
  if (!dvd_) return;
  bool opened = false;
  EngineCall([&] { opened = dvd_->Open(path); });
  if (!opened) {
    CloseMedia();
    return;
  }
  // One EngineCall spans all three calls, so no deferred close can slip in and delete dvd_ between
  // them. Full screen is toggled here, after opening, whereas a clip engine gets it at creation.
  EngineCall([this] {
    if (settings.fullScreenOnPlay == 1) dvd_->ToggleFullScreen();
    dvd_->Play();
    dvd_->ShowSubpictureStream(0);
  });
  ApplyOpenedRule();
  ApplyVolume();
  update();
}

// Usable with nothing open, when it just resets slider and buttons. It deletes the engine, so it
// must not run inside a call to that engine; commands reach it through RunOrDefer for this reason.
// The clip's full-screen state has to be read before clip_ is reset.
void CPlayerDlg::CloseMedia() {
  if (dvd_ || clip_) qCInfo(lcShell) << "closed";
  dvd_.reset();
  if (clip_) {
    if (clip_->state() != ClipEngine::kClosed) EngineCall([this] { clip_->Close(); });
    settings.fullScreenOnPlay = clip_->isFullScreen() ? 1 : 0;
    clip_.reset();
  }
  positionValue = 0;
  SetTrackbarPos(kPositionSlider, 0);
  ApplyButtonRule(MediaState::kClosed);
  update();
}

void CPlayerDlg::CloseAndClear() {
  CloseMedia();
  playlist.Clear();
}

// Leaves the playlist as it is, because the entry may come from it. The opening happens later,
// when the posted command reaches Open.
void CPlayerDlg::OpenEntry(const QString& entry) {
  pendingFile = entry;
  PostCommand(kCmdOpen);
}

void CPlayerDlg::AppendToPlaylist(const QString& location) { playlist.Append(location); }

void CPlayerDlg::OpenThroughPending(const QString& path) { OpenEntry(path); }

// Opens before returning and bypasses both pendingFile and the DVD test, so the location is
// treated as a clip whatever its name. Open media is closed first, which also records its
// full-screen state.
void CPlayerDlg::OpenClipDirectly(const QString& location) {
  if (clip_ || dvd_) CloseMedia();
  OpenClip(location);
}

QString CPlayerDlg::CurrentMediaLocation() const {
  if (dvd_) return dvd_->path();
  if (clip_) return clip_->path();
  return {};
}

void CPlayerDlg::ShowError(const QString& text, const QString& caption) { services.showMessage(this, text, caption); }

// Cancelling or entering blanks changes nothing. Otherwise the trimmed address becomes the sole
// playlist entry and takes the same path through Open as a file.
void CPlayerDlg::OpenLocation() {
  const std::optional<QString> url = services.askUrl(this);
  // An empty address would only clear the playlist.
  if (!url || url->trimmed().isEmpty()) return;
  CloseAndClear();
  pendingFile = url->trimmed();
  playlist.Replace({pendingFile});
  PostCommand(kCmdOpen);
}

void CPlayerDlg::RunSettings() {
  SettingsDialogData values;
  // Read from the store because settings.fullScreenOnPlay is overwritten with the last clip's
  // state by CloseMedia; the dialog should show the user's saved option.
  values.fullScreenOnPlay = store_.ReadInt(QStringLiteral("g_bFullscreen"), 0);
  values.autoStart = settings.autoStart;
  values.skipForward = settings.skipForward;
  values.skipBackward = settings.skipBackward;
  values.fastForward = settings.fastForward;
  values.fastBackward = settings.fastBackward;
  values.slowForward = settings.slowForward;
  values.slowBackward = settings.slowBackward;
  // The dialog works on a copy, so cancelling leaves both the settings in use and the store
  // unchanged.
  if (!services.runSettings(values, this)) return;
  settings.fullScreenOnPlay = values.fullScreenOnPlay;
  settings.autoStart = values.autoStart;
  settings.skipForward = values.skipForward;
  settings.skipBackward = values.skipBackward;
  settings.fastForward = values.fastForward;
  settings.fastBackward = values.fastBackward;
  settings.slowForward = values.slowForward;
  settings.slowBackward = values.slowBackward;
  store_.WriteInt(QStringLiteral("g_bFullscreen"), values.fullScreenOnPlay);
  store_.WriteInt(QStringLiteral("AutoStart"), values.autoStart);
  store_.WriteInt(QStringLiteral("SkipForward"), values.skipForward);
  store_.WriteInt(QStringLiteral("SkipBackward"), values.skipBackward);
  store_.WriteInt(QStringLiteral("FastForward"), values.fastForward);
  store_.WriteInt(QStringLiteral("FastBackward"), values.fastBackward);
  // The slow rates may have fractions, so they are stored as text, while the other values are
  // stored as integers.
  store_.WriteString(QStringLiteral("SlowlyForward"), FormatRate(values.slowForward));
  store_.WriteString(QStringLiteral("SlowlyBackward"), FormatRate(values.slowBackward));
  store_.Sync();
}

// The dialog is offered in player states 2 and 3; in the others the user gets the message instead.
// Without a DVD the command does nothing.
void CPlayerDlg::ParentalLevel() {
  if (!dvd_) return;
  const int state = dvd_->playerState();
  if (state == 2 || state == 3) {
    EngineCall([this] { dvd_->RunDialog(kCmdParentalLevel); });
  } else {
    services.showMessage(this, QStringLiteral("Can't change parental control level during playback. Please stop (twice) first."),
                         QStringLiteral("Error"));
  }
}

// The conditions are tested inside the deferred work, since media may have been opened while it
// waited. A scan happens just when autoStart is 1 and nothing is open, so a disc doesn't interrupt
// what is playing.
void CPlayerDlg::OnAutoStartTimer() {
  RunOrDefer([this] {
    if (settings.autoStart != 1 || clip_ || dvd_ || !discs_) return;
    discs_->ScanForDisc();
  });
}

// A new skin knows nothing of the window's state, so buttons, ranges and positions are set again
// after loading. Ranges go before positions, so that a position is set against its proper range.
// An empty path keeps the present skin.
void CPlayerDlg::LoadSkinPath(const QString& path) {
  if (path.isEmpty()) return;
  SetSkinPath(path);
  LoadSkin();
  ApplyOpenedRule();
  SetTrackbarRange(kPositionSlider, kPositionRange);
  SetTrackbarRange(kVolumeSlider, kVolumeRange);
  SetTrackbarPos(kPositionSlider, positionValue);
  SetTrackbarPos(kVolumeSlider, settings.volume);
  update();
}

void CPlayerDlg::ToggleSmallSkin() {
  const SkinSwitchResult result =
      solvanta::ToggleSmallSkin({settings.currentSkin, previousSkin_, smallSkin_}, programDir_);
  LoadSkinPath(result.skinToLoad);
  settings.currentSkin = result.state.currentSkin;
  previousSkin_ = result.state.previousSkin;
  smallSkin_ = result.state.smallSkin;
}

// The index refers to the list made by the last BuildOpenMenu. The command range can be wider than
// that list, hence the check.
void CPlayerDlg::LoadSkinEntry(int index) {
  if (index < 0 || static_cast<size_t>(index) >= skinList.size()) return;
  const QString path = skinList[static_cast<size_t>(index)];
  if (path.isEmpty()) return;
  LoadSkinPath(path);
  settings.currentSkin = path;
}

// Items have no handlers of their own: each command item carries its number as data, which
// ShowOpenMenu posts. Drives and skins are looked up anew for each menu, and skinList is refilled
// alongside, so an item's number matches its index there.
std::unique_ptr<QMenu> CPlayerDlg::BuildOpenMenu() {
  auto menu = std::make_unique<QMenu>(this);
  auto add = [](QMenu& to, int command, const QString& text, const QIcon& icon = QIcon()) {
    QAction* action = to.addAction(icon, text);
    action->setData(command);
    return action;
  };
  add(*menu, kCmdOpen, QStringLiteral("Open Media Files"), MenuIcon(QStyle::SP_DialogOpenButton));
  add(*menu, kCmdOpenLocation, QStringLiteral("Open Location"));
  if (discs_) {
    // The cap keeps the item numbers inside the range registered for drives.
    const int drives = std::min(discs_->FillDriveTable(), kMaxDriveItems);
    for (int k = 0; k < drives; ++k) {
      add(*menu, kCmdOpenDriveFirst + k, discs_->OpenMenuText(k), MenuIcon(QStyle::SP_DriveCDIcon));
    }
  }
  add(*menu, kCmdOpenPlaylist, QStringLiteral("Open Playlist"), MenuIcon(QStyle::SP_FileDialogListView));
  menu->addSeparator();
  add(*menu, kCmdSettings, QStringLiteral("Settings"), MenuIcon(QStyle::SP_FileDialogDetailedView));
  QMenu* skins = menu->addMenu(QStringLiteral("Load Skin"));
  skins->addSeparator();
  skinList.clear();
  std::vector<std::string> found;
  // The search works on file names as bytes, so the path is encoded for it and each result decoded
  // again.
  CFileSearcher(CFileSearcher::kSkinFiles).Search(QFile::encodeName(programDir_).toStdString(), found);
  for (const std::string& file : found) {
    if (skinList.size() == kMaxSkinList) break;
    const QString path = QFile::decodeName(QByteArray::fromStdString(file));
    // The list's size before the push is the new entry's index: the first skin gets
    // kCmdLoadSkinFirst + 0, the second + 1.
    add(*skins, kCmdLoadSkinFirst + static_cast<int>(skinList.size()), QFileInfo(path).completeBaseName());
    skinList.push_back(path);
  }
  menu->addSeparator();
  add(*menu, kCmdHomepage, QStringLiteral("Homepage"));
  menu->addSeparator();
  add(*menu, kCmdHelp, QStringLiteral("Help"), MenuIcon(QStyle::SP_DialogHelpButton));
  add(*menu, kCmdAbout, QStringLiteral("&About"));
  add(*menu, kCmdExit, QStringLiteral("E&xit"));
  return menu;
}

void CPlayerDlg::ShowOpenMenu(QPoint screenPoint) {
  const auto menu = BuildOpenMenu();
  qCInfo(lcShell) << "open menu shown with" << menu->actions().size() << "items";
  // exec returns null when the menu is dismissed. The chosen action belongs to the menu, so its
  // number is read while the menu still exists.
  if (const QAction* chosen = menu->exec(screenPoint)) PostCommand(chosen->data().toInt());
}

// Returns null when there is nothing to choose between, that is with fewer than two drives. The
// caller tells one drive from none.
std::unique_ptr<QMenu> CPlayerDlg::BuildEjectMenu() {
  if (!discs_) return nullptr;
  const int drives = std::min(discs_->FillDriveTable(), kMaxDriveItems);
  if (drives < 2) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  for (int k = 0; k < drives; ++k) menu->addAction(discs_->EjectMenuText(k))->setData(kCmdEjectDriveFirst + k);
  return menu;
}

void CPlayerDlg::ShowEjectMenu(QPoint screenPoint) {
  if (!discs_) return;
  if (const auto menu = BuildEjectMenu()) {
    if (const QAction* chosen = menu->exec(screenPoint)) PostCommand(chosen->data().toInt());
  } else if (discs_->drives().size() == 1) {
    // One drive needs no choosing.
    PostCommand(kCmdEjectDriveFirst);
  }
}

// Posted commands end up in SendCommand, so they too wait if an engine call is running its own
// event loop. A popup request opens the main menu for the right button and the eject menu for the
// left.
void CPlayerDlg::customEvent(QEvent* event) {
  if (event->type() == CCommandEvent::EventType()) {
    SendCommand(static_cast<CCommandEvent*>(event)->command());
  } else if (event->type() == CUpdateStatusEvent::EventType()) {
    RefreshStatus();
  } else if (event->type() == CPopupScreenPointEvent::EventType()) {
    const auto* popup = static_cast<CPopupScreenPointEvent*>(event);
    if (popup->button() == Qt::RightButton) {
      ShowOpenMenu(popup->screenPoint());
    } else if (popup->button() == Qt::LeftButton) {
      ShowEjectMenu(popup->screenPoint());
    }
  }
}

void CPlayerDlg::closeEvent(QCloseEvent* event) {
  if (engineCalls_ > 0) {
    // Closed while an engine call is under way: close once it has returned.
    event->ignore();
    RunOrDefer([this] { close(); });
    return;
  }
  // No engine call is under way at this point, so the media is closed before done ends the exec
  // loop in Run, which then goes on to Shutdown.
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
  if (text.size() == 1 && text[0].isPrint()) {
    HandleChar(text[0]);
    event->accept();
  } else {
    // Goes straight to QWidget, past the dialog classes, so that QDialog's own handling of Return
    // and similar keys doesn't apply.
    QWidget::keyPressEvent(event);
  }
}

void CPlayerDlg::keyReleaseEvent(QKeyEvent* event) {
  // Holding a key down produces repeated releases; skipping them gives the engine one HandleKeyUp
  // for each real release.
  if (event->isAutoRepeat()) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      // Wrapped because a key may make the engine send commands back, for example one that closes
      // it. With nothing open the key is still accepted and has no effect.
      EngineCall([this, key = event->key()] {
        if (dvd_) {
          dvd_->HandleKeyUp(key);
        } else if (clip_) {
          clip_->HandleKeyUp(key);
        }
      });
      event->accept();
      return;
    default:
      QWidget::keyReleaseEvent(event);
  }
}

// The base class finishes the release first, since the menu then runs its own event loop until it
// is dismissed.
void CPlayerDlg::mouseReleaseEvent(QMouseEvent* event) {
  CSkinDialog::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) ShowOpenMenu(event->globalPosition().toPoint());
}

// Refreshed before the base class paints, so this same paint shows the current texts.
void CPlayerDlg::paintEvent(QPaintEvent* event) {
  RefreshStatus();
  CSkinDialog::paintEvent(event);
}

}  // namespace solvanta
