/*
 * Plays one clip at a time by joining a media graph to a video window and keeping a state number
 * in step with both. Open() closes the previous clip, makes the window, then either shows a still
 * image or lets BuildGraph() render the path and run it. Window commands arrive in
 * OnWindowCommand(), graph events in OnGraphNotify(), and a one-second timer refreshes the stored
 * position. A message box can run a nested event loop in which the engine is deleted, so code that
 * goes on after Message() must first check its result or the alive_ flag.
 */
#include "player/playback/clip_player.h"

#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "player/playback/decoder_registration.h"
#include "player/playback/filter_discovery.h"
#include "player/playback/message_box.h"
#include "player/playback/video/capture.h"
#include "player/playback/video/still_image.h"
#include "player/playback/video/video_window.h"

namespace solvanta {
namespace {

using graph::Failed;
using graph::Result;
using graph::Succeeded;

// Goes through quint32 so that a negative result prints as unsigned digits. There is no padding: 1
// gives "1".
QString Hex(Result result) { return QString::number(static_cast<quint32>(result), 16); }

// Like Hex(), but filled with zeros to eight digits: 1 gives "00000001".
QString Failed8(Result result) {
  return QStringLiteral("%1").arg(static_cast<quint32>(result), 8, 16, QLatin1Char('0'));
}

// Differs from kCannotPlay only in the single space after "play the file."
const QString kCannotPlayWindowsMedia = QStringLiteral(
    "Solvanta+ cannot play the file. The file is either corrupt or\n"
    "the player does not support the format you are trying to play.\n"
    "If you want more decoders, please visit our website.");
const QString kCannotPlay = QStringLiteral(
    "Solvanta+ cannot play the file.  The file is either corrupt or\n"
    "the player does not support the format you are trying to play.\n"
    "If you want more decoders, please visit our website.");

}  // namespace

CClipPlayer::CClipPlayer(EngineHost& host, bool fullScreen, Parts parts)
    : host_(host), parts_(std::move(parts)), fullScreen_(fullScreen) {}

// The flag falls first, so a Message() call still waiting on the stack finds it false when its box
// closes.
CClipPlayer::~CClipPlayer() {
  *alive_ = false;
  // The main window may be going away itself: no repaint request to it.
  CloseClip();
}

// The local copy of the pointer keeps the flag readable after the engine and its own alive_ are
// gone. Without a message sink nothing is shown and the engine counts as alive.
bool CClipPlayer::Message(const QString& text, const QString& caption) {
  if (parts_.messages == nullptr) return true;
  const std::shared_ptr<bool> alive = alive_;
  parts_.messages->Show(text, caption);
  return *alive;
}

// Matches anywhere in the path, but not in mixed case: "a.Wmv" goes straight to the plain
// Render().
bool CClipPlayer::IsWindowsMediaPath(const QString& path) {
  for (const char* mark : {".asf", ".ASF", ".wma", ".WMA", ".wmv", ".WMV"}) {
    if (path.contains(QLatin1String(mark), Qt::CaseSensitive)) return true;
  }
  return false;
}

// ".wmv" is in both lists, so such a clip can use the Windows Media reader and also enters full
// screen late.
bool CClipPlayer::IsAviLikePath(const QString& path) {
  const QString lower = path.toLower();
  for (const char* mark : {".avi", ".divx", ".mp4", ".wmv"}) {
    if (lower.contains(QLatin1String(mark))) return true;
  }
  return false;
}

// Three straight lines, steeper towards silence, that do not meet: the level jumps from about
// -4000 to -2400 at 0.2 and from about -1500 to -1000 at 0.5. A fraction of 0.125 gives -4375,
// 0.25 gives -2250 and 1.0 gives 0.
int CClipPlayer::VolumeLevelForFraction(double fraction) {
  const long double x = static_cast<float>(fraction);
  long double level;
  if (x < 0.01L) {
    level = kSilent;
  } else if (x < 0.2L) {
    level = x * 10000 * 0.5L - 5000;
  } else if (x < 0.5L) {
    level = x * 10000 * 0.3L - 3000;
  } else {
    level = x * 10000 * 0.2L - 2000;
  }
  // Cuts towards zero: 0.2 as a float lies a hair above 0.2, so it ends at -2399, not -2400.
  level = std::trunc(level);
  // NaN fails the comparisons above, falls into the last branch and is caught here as silence. A
  // fraction above 1 gives a positive level, which the next line cuts to 0.
  if (std::isnan(level) || level <= kSilent) return kSilent;
  if (level >= 0) return 0;
  return static_cast<int>(level);
}

bool CClipPlayer::Open(const QString& path) {
  Close();
  // Must follow Close(), which clears path_.
  path_ = path;
  state_ = kStopped;
  volumeLevel_ = 0;
  window_ = parts_.makeWindow(host_, *this);
  stillImage_ = IsStillImagePath(path_);
  if (stillImage_) return OpenStillImage();

  const std::shared_ptr<bool> alive = alive_;
  const Result result = BuildGraph();
  // BuildGraph() may have shown a box during which the engine was deleted, so no member is touched
  // before this test.
  if (!*alive) return false;
  // Runs after success and failure alike, and before Close() clears the path it depends on.
  if (parts_.registration != nullptr) parts_.registration->UnregisterAfterClip(path_);
  if (Failed(result)) {
    Close();
    return false;
  }
  return true;
}

bool CClipPlayer::OpenStillImage() {
  QString error;
  const QImage image = LoadStillImage(path_, &error);
  if (image.isNull()) {
    // Close() uses members, so it is called only if the engine survived the box.
    if (Message(kCannotPlay)) Close();
    return false;
  }
  // Lets ToggleFullScreen() work on the image. graph_ stays null for a still image, so playback
  // commands have nothing to act on.
  audioOnly_ = false;
  window_->ShowStillImage(image);
  window_->SetVideoSize(1, 1);
  if (fullScreen_) window_->EnterFullScreen();
  videoShown_ = true;
  window_->ShowVideo();
  RefreshCaption();
  state_ = kPlaying;
  return true;
}

// After a Message() on a failure path this returns a local result and touches no member, as the
// engine may be gone. Cleaning up is left to Open().
Result CClipPlayer::BuildGraph() {
  if (parts_.registration != nullptr) parts_.registration->RegisterForClip(path_);

  graph_ = parts_.makeGraph ? parts_.makeGraph() : nullptr;
  if (!graph_) {
    const Result result = graph::kNoInterface;
    Message(QStringLiteral("FAILED(hr=0x%1) in CoCreateInstance(CLSID_FilterGraph, NULL, "
                           "CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void **)&pGB)\n")
                .arg(Hex(result)));
    return result;
  }
  CVideoWindow* window = window_.get();
  // Callback and sink must both be set before rendering. The callback holds a bare window pointer,
  // which is why CloseClip() shuts the graph down before it resets the window.
  graph_->SetEventsWaiting([window] { window->PostGraphNotify(); });
  graph_->SetVideoSink(window_->CreateVideoSink());

  Result result = graph::kFail;
  if (IsWindowsMediaPath(path_)) {
    result = graph_->RenderWithAsfReader(path_);
    // A refusal by the reader is not reported; the user sees a message only when the plain
    // Render() fails too.
    if (Failed(result)) result = graph_->Render(path_);
    if (Failed(result)) {
      Message(kCannotPlayWindowsMedia);
      return result;
    }
  } else {
    result = graph_->Render(path_);
    if (Failed(result)) {
      Message(kCannotPlay);
      return result;
    }
  }
  if (IsMpegVideoPath(path_)) CleanUpMpegFilters(*graph_);

  audioOnly_ = !graph_->HasVideo();
  if (!audioOnly_) {
    window_->SetVideoSize(1, 1);
    canStep_ = true;
    // AVI-like clips skip this and get a 500 ms timer once Run() has succeeded; the others switch
    // before the window shows.
    if (!IsAviLikePath(path_) && fullScreen_) window_->EnterFullScreen();
    videoShown_ = true;
    window_->ShowVideo();
  } else {
    // The window stays alive though hidden: the position timer and the graph's notifications still
    // go through it.
    window_->hide();
  }
  RefreshCaption();
  window_->StartTimer(CVideoWindow::kPositionTimer, 1000);

  result = graph_->Run();
  if (Failed(result)) {
    Message(QStringLiteral("FAILED(hr=0x%1) in pMC->Run()\n").arg(Hex(result)));
    return result;
  }
  state_ = kPlaying;
  if (!audioOnly_ && IsAviLikePath(path_) && fullScreen_) {
    window_->StartTimer(CVideoWindow::kDeferredFullScreen, 500);
  }
  return result;
}

void CClipPlayer::Close() {
  CloseClip();
  if (QWidget* main = host_.MainWindow()) main->update();
}

// Copes with a half-built clip or none at all, because graph and window are each tested.
void CClipPlayer::CloseClip() {
  if (graph_) {
    graph_->Stop();
    // Events and the pipeline end before the window they post to goes.
    graph_->Shutdown();
  }
  state_ = kStopped;
  audioOnly_ = true;
  if (window_) {
    const bool wasFullScreen = window_->TakeDown();
    // A window that never showed video says nothing about the user's choice, so the earlier
    // preference is kept. Otherwise the mode at closing carries over to the next clip.
    if (videoShown_) fullScreen_ = wasFullScreen;
    window_.reset();
  }
  graph_.reset();
  canStep_ = false;
  videoShown_ = false;
  stillImage_ = false;
  path_.clear();
  state_ = kClosed;
}

QString CClipPlayer::Caption() const {
  if (path_.isEmpty()) return QStringLiteral("Solvanta+ Player");
  // Takes whichever separator comes last; with neither, both are -1 and the whole path is used.
  // The arg() call below replaces all three places in one pass, so a "%2" inside a file name stays
  // as it is.
  const qsizetype slash = std::max(path_.lastIndexOf(QLatin1Char('/')), path_.lastIndexOf(QLatin1Char('\\')));
  return QStringLiteral("%1 %2 %3")
      .arg(path_.mid(slash + 1), volumeLevel_ == kSilent ? QStringLiteral("(Muted)") : QString(),
           state_ == kPaused ? QStringLiteral("(Paused)") : QString());
}

void CClipPlayer::RefreshCaption() {
  if (window_) window_->SetCaption(Caption());
}

void CClipPlayer::Play() {
  if (!graph_) return;
  if (state_ == kStopped || state_ == kPaused || state_ == kScanning) {
    if (Succeeded(graph_->Run())) state_ = kPlaying;
  }
  // Also reached when the clip is already playing. Going back to 1.0 is what ends a fast or slow
  // scan in either direction.
  if (Succeeded(graph_->SetRate(1.0))) {
    backwards_ = false;
    RefreshCaption();
  }
}

void CClipPlayer::Pause() {
  if (!graph_) return;
  if (state_ != kPaused && state_ != kStopped) {
    if (Succeeded(graph_->Pause())) state_ = kPaused;
  }
  RefreshCaption();
}

// Leaves the graph paused at the start while state_ says kStopped, so Play() can run it again from
// there.
void CClipPlayer::Stop() {
  if (graph_ && (state_ == kPaused || state_ == kPlaying || state_ == kScanning)) {
    // window_ needs no test here, since Open() makes it before the graph.
    window_->StopTimer(CVideoWindow::kCursorTimer);
    graph_->Stop();
    state_ = kStopped;
    // Seeking to the start while going backwards would show nothing.
    if (backwards_ && Succeeded(graph_->SetRate(1.0))) backwards_ = false;
    graph_->SeekTo(0);
    graph_->Pause();
  }
  RefreshCaption();
}

// A rate is taken only in kPlaying, so a second FastForward() during a scan gets kWrongState until
// Play() has restored normal speed.
Result CClipPlayer::ApplyRate(float rate) {
  if (!graph_ || state_ != kPlaying) return graph::kWrongState;
  const Result result = graph_->SetRate(static_cast<double>(rate));
  if (Succeeded(result)) {
    state_ = kScanning;
    backwards_ = rate < 0.0f;
  }
  return result;
}

bool CClipPlayer::FastForward(float rate) {
  if (!(rate > 0.0f) || !std::isfinite(rate)) return false;
  return Succeeded(ApplyRate(rate));
}

bool CClipPlayer::FastBackward(float rate) {
  if (!(rate < 0.0f) || !std::isfinite(rate)) return false;
  if (!graph_ || !graph_->CanPlayBackwards()) return false;
  return Succeeded(ApplyRate(rate));
}

// Takes 1 or -1; other counts do nothing. Stepping needs a paused graph. After Stop() it is paused
// already, so it does not matter that Pause() ignores kStopped.
void CClipPlayer::Step(int frames) {
  if (!graph_) return;
  if (frames == 1) {
    if (!canStep_) return;
    if (state_ != kPaused) Pause();
    // Steps go forwards at rate 1, whatever the direction of play before.
    if (Succeeded(graph_->StepForward())) backwards_ = false;
  } else if (frames == -1) {
    if (graph_->FrameDuration() <= 0 || !graph_->IsSeekable()) return;
    if (state_ != kPaused) Pause();
    if (Succeeded(graph_->StepBackward())) backwards_ = false;
  }
}

// Works in 100 ns units: at 5 s, Skip(-10) aims at -50000000 and is raised to 0. A length of 0
// means unknown and sets no upper limit.
void CClipPlayer::Skip(int seconds) {
  if (!graph_ || !graph_->IsSeekable()) return;
  if (Failed(graph_->CurrentPosition(&position_))) return;
  qint64 target = position_ + static_cast<qint64>(seconds) * kUnitsPerSecond;
  qint64 length = 0;
  if (Succeeded(graph_->StopPosition(&length)) && length > 0) target = std::min(target, length);
  graph_->SeekTo(std::max<qint64>(target, 0));
}

void CClipPlayer::SeekTo(qint64 position) {
  // The limit is the length last stored by OnPositionTimer(); while it is 0, seeks are refused.
  if (!graph_ || !graph_->IsSeekable() || stopPosition_ == 0) return;
  graph_->SeekTo(std::clamp<qint64>(position, 0, stopPosition_));
}

void CClipPlayer::SetVolume(double fraction) {
  if (!graph_) return;
  volumeLevel_ = VolumeLevelForFraction(fraction);
  graph_->SetVolume(volumeLevel_);
}

// Starts from the graph's own level, not from volumeLevel_, so one step up from mute gives -9900.
// A step of 100 is one decibel.
void CClipPlayer::VolumeUp() {
  if (!graph_) return;
  int level = 0;
  if (Failed(graph_->GetVolume(&level))) return;
  volumeLevel_ = std::clamp(level + 100, kSilent, 0);
  graph_->SetVolume(volumeLevel_);
}

void CClipPlayer::VolumeDown() {
  if (!graph_) return;
  int level = 0;
  if (Failed(graph_->GetVolume(&level))) return;
  volumeLevel_ = std::clamp(level - 100, kSilent, 0);
  graph_->SetVolume(volumeLevel_);
}

void CClipPlayer::ToggleMute() {
  if (!graph_) return;
  int level = 0;
  if (Failed(graph_->GetVolume(&level))) return;
  // Muting leaves volumeLevel_ untouched so that it can be restored: at -2000 the first call sends
  // -10000 and the second sends -2000 again.
  if (Succeeded(graph_->SetVolume(level == kSilent ? volumeLevel_ : kSilent))) RefreshCaption();
}

void CClipPlayer::SetChannel(int channel) {
  if (!graph_) return;
  int balance = 0;
  if (Failed(graph_->GetBalance(&balance))) return;
  switch (channel) {
    case -1:
      graph_->SetBalance(-10000);
      break;
    case 0:
      graph_->SetBalance(0);
      break;
    case 1:
      graph_->SetBalance(10000);
      break;
    default:
      // The graph may be gone with the engine after the box, so the balance is written back only
      // if Message() returns true.
      if (!Message(QStringLiteral("unknown channel settings"), QStringLiteral("error"))) return;
      graph_->SetBalance(balance);
      break;
  }
}

void CClipPlayer::ToggleRepeat() { repeat_ = !repeat_; }

// While video is shown the window knows the real mode; before that, and for audio, the stored
// preference answers.
bool CClipPlayer::isFullScreen() const {
  if (window_ && videoShown_) return window_->IsFullScreen();
  return fullScreen_;
}

void CClipPlayer::ToggleFullScreen() {
  if (!window_ || audioOnly_) return;
  window_->ToggleFullScreen();
}

void CClipPlayer::SetVideoSize(int multiplier, int divider) {
  if (window_) window_->SetVideoSize(multiplier, divider);
}

void CClipPlayer::HandleKeyUp(int qtKey) {
  if (qtKey == Qt::Key_Escape && window_ && window_->IsFullScreen()) window_->LeaveFullScreen();
}

int CClipPlayer::videoWidth() const {
  if (!window_) return 0;
  const std::optional<QSize> size = window_->VideoSize();
  return size ? size->width() : 0;
}

int CClipPlayer::videoHeight() const {
  if (!window_) return 0;
  const std::optional<QSize> size = window_->VideoSize();
  return size ? size->height() : 0;
}

// Pauses first so that the picture holds still. Either failure leaves the clip paused, while
// success ends in Play() and thus at normal forward speed.
bool CClipPlayer::Capture() {
  if (!graph_ || audioOnly_ || stillImage_) return false;
  Pause();
  const QImage picture = window_->CurrentPicture();
  if (picture.isNull()) {
    Message(QStringLiteral("Failed to capture image!  hr=0x%1").arg(Hex(graph::kFail)));
    return false;
  }
  captureFile_ = CaptureFilePath();
  if (!WriteCaptureBmp(picture, captureFile_)) {
    Message(QStringLiteral("can not capture %1!").arg(captureFile_), QStringLiteral("error report"));
    return false;
  }
  Play();
  return true;
}

void CClipPlayer::OpenCapture() { OpenCaptureFile(captureFile_.isEmpty() ? CaptureFilePath() : captureFile_); }

void CClipPlayer::OnPositionTimer() {
  if (!graph_) return;
  qint64 stop = 0;
  qint64 now = 0;
  // Nothing is stored unless both queries succeed, so a failure leaves the previous position and
  // length standing.
  if (Failed(graph_->StopPosition(&stop)) || Failed(graph_->CurrentPosition(&now))) return;
  stopPosition_ = stop;
  position_ = now;
  host_.PostUpdateStatus();
}

void CClipPlayer::OnGraphNotify() {
  if (!graph_) return;
  // Drain first, act after: acting may show a box whose event loop delivers
  // the next notification.
  bool complete = false;
  QString error;
  graph::GraphEvent event;
  while (graph_->NextEvent(&event)) {
    if (event.kind == graph::GraphEvent::kComplete) complete = true;
    // Keeps the first error text. An error also outranks a completion found in the same drain.
    if (event.kind == graph::GraphEvent::kError && error.isEmpty()) error = event.text;
  }
  if (!error.isEmpty()) {
    // A failed pipeline does not play on: stop, so the state says so, and
    // tell the user why.
    Stop();
    Message(error);
    return;
  }
  if (!complete) return;
  // The end of backwards play is the clip's start, not its end: rewinding
  // stops there rather than moving on to the next clip.
  if (backwards_) {
    PauseAtStart();
    return;
  }
  if (repeat_) {
    // Seeking back is normally enough; Stop() and Run() on the graph are the fallback when the
    // seek fails. state_ is left alone because the clip plays on.
    if (Succeeded(graph_->SeekTo(0))) return;
    Result result = graph_->Stop();
    if (Failed(result)) {
      Message(QStringLiteral("Failed(0x%1) to stop media clip!\r\n").arg(Failed8(result)));
      return;
    }
    result = graph_->Run();
    if (Failed(result)) Message(QStringLiteral("Failed(0x%1) to reset media clip!\r\n").arg(Failed8(result)));
    return;
  }
  Stop();
  host_.PostCommand(kCommandNext);
}

void CClipPlayer::PauseAtStart() {
  // Pausing comes before the rate turns positive, or the clip could start to play forwards.
  if (Succeeded(graph_->Pause())) state_ = kPaused;
  if (Succeeded(graph_->SetRate(1.0))) backwards_ = false;
  graph_->SeekTo(0);
  RefreshCaption();
}

// Commands meant for the main window are passed to the host, and unknown numbers are ignored.
void CClipPlayer::OnWindowCommand(int command) {
  const PlayerSettings& settings = host_.Settings();
  switch (command) {
    case 40001: host_.PostCommand(kCommandAbout); break;
    case 40003: Play(); break;
    case 40004: Pause(); break;
    case 40005: Stop(); break;
    case 40006: FastForward(static_cast<float>(settings.fastForward)); break;
    // Negated because FastBackward() refuses a rate that is not below zero.
    case 40007: FastBackward(-static_cast<float>(settings.fastBackward)); break;
    case 40008:
    case 40009: host_.PostCommand(command); break;
    case 40016: ToggleFullScreen(); break;
    case 40029: Step(1); break;
    case 40036: SetVideoSize(1, 1); break;
    case 40037: SetVideoSize(1, 2); break;
    case 40039: SetVideoSize(2, 1); break;
    case 40044: ToggleMute(); break;
    case 40047: host_.PostCommand(kCommandClose); break;
    case 40048: ToggleRepeat(); break;
    case 40052: VolumeUp(); break;
    case 40053: VolumeDown(); break;
    // The choice is recorded even when the graph has no audio and SetChannel() changes nothing.
    case 40058: SetChannel(1); balanceChoice_ = 1; break;
    case 40059: SetChannel(-1); balanceChoice_ = -1; break;
    case 40060: SetChannel(0); balanceChoice_ = 0; break;
    case 40061: Skip(settings.skipForward); break;
    case 40062: Skip(-settings.skipBackward); break;
    case 40063: FastForward(settings.slowForward); break;
    case 40064: FastBackward(-settings.slowBackward); break;
    case 40065: Step(-1); break;
    case 40066: Capture(); break;
    case 40067: OpenCapture(); break;
    default: break;
  }
}

}  // namespace solvanta
