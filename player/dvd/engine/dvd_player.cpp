/*
 * Runs DVD playback for one open disc: it builds the pipeline, turns commands, keys and clicks
 * into navigator calls, and keeps what the interface shows. Open tears down what was there and
 * lets BuildGraph create navigator, window, translator and graph in dependency order. The source's
 * task reads packs ahead of the screen; the translator turns them into queued events, and
 * OnGraphNotify hands these to HandleEvent once ClockMs says they are due. So title_, chapter_ and
 * time_ describe the picture shown, while navigator_->Position() describes the place being read.
 * Message boxes run nested event loops, so code that goes on after one first checks that the
 * player still exists.
 */
#include "player/dvd/engine/dvd_player.h"

#include <QLoggingCategory>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "player/dvd/info/ifo_attributes.h"
#include "player/dvd/source/navigator_reader.h"

namespace solvanta {
namespace {

// The threshold is warning, so the qCInfo lines below for events and navigation keys stay silent
// until a logging rule enables solvanta.dvd at info level.
Q_LOGGING_CATEGORY(lcDvd, "solvanta.dvd", QtWarningMsg)

using dvd::NavStatus;

const QString kDvdError = QStringLiteral("DVD Error!");
const QString kRenderFailed = QStringLiteral("RenderDvdVideoVolume Failed!");
const QString kDecoderMissing = QStringLiteral(
    "The Solvanta+ could not locate a DVD decoder on your system.\r\n\r\n"
    "You must install a third-party DirectShow-compatible MPEG-2 decoder,\r\n"
    "either software or hardware-based. The Solvanta+ does not supply an MPEG2\r\n"
    "decoder with DirectShow or as an operating system component.\r\n\r\n"
    "Please access our website for a DVD decoder.\r\n\r\n"
    "The Solvanta+ will now exit.");

const QString kLowParentalLevel = QStringLiteral(
    "Player parental level is set lower than the lowest parental\nlevel available in this DVD-Video "
    "content.\nCannot playback this DVD-Video disc.");

// Menu lists built from the disc stay inside their command ranges.
constexpr int kMaxSubpictureItems = 32;
// With 8 items the audio commands run from 45200 to 45207.
constexpr int kMaxAudioItems = 8;
// 99 also keeps the title commands, 45301 to 45399, below the chapter base of 45400; a larger
// limit would make the two ranges overlap.
constexpr int kMaxTitleItems = 99;
constexpr int kMaxChapterItems = 999;

constexpr int kCmdSubpictureFirst = 45100;
// Lies outside the 32 listed streams and goes through the same subtraction: 45163 - 45100 selects
// stream 63.
constexpr int kCmdSubpictureForced = 45163;
constexpr int kCmdAudioFirst = 45200;
// Titles and chapters count from 1, so the base itself is no valid command: title 1 is 45301 and
// chapter 1 is 45401.
constexpr int kCmdTitleBase = 45300;
constexpr int kCmdChapterBase = 45400;

}  // namespace

// The connection has no context object to end it, but the timer is a member, so it goes away
// together with the player that the lambda captures.
CDvdPlayer::CDvdPlayer(EngineHost& host, Parts parts) : host_(host), parts_(std::move(parts)) {
  dueTimer_.setSingleShot(true);
  QObject::connect(&dueTimer_, &QTimer::timeout, [this] { OnGraphNotify(); });
}

// Clearing the flag tells callers still waiting in a message box that the player is gone. They
// hold their own shared_ptr to it, so the flag can be read after the object has been destroyed.
CDvdPlayer::~CDvdPlayer() {
  *alive_ = false;
  Teardown();
}

// Playback time with the pauses taken out. Paused at raw 5000 and resumed at 8000, pausedForMs_ is
// 3000, so raw 9000 gives 6000; during the pause the result stays at 5000. The lock is needed
// because the translator also calls this, from the source's task.
int64_t CDvdPlayer::ClockMs() const {
  const int64_t raw = parts_.nowMs ? parts_.nowMs() : 0;
  std::lock_guard guard(clockLock_);
  return (pausedAtMs_ >= 0 ? pausedAtMs_ : raw) - pausedForMs_;
}

// Changes of state go through here so that the clock stops and starts with them. Assigning state_
// directly would let queued events fall due while the picture stands still.
void CDvdPlayer::SetState(int state) {
  state_ = state;
  // The pictures (and the events due with them) move on only while the
  // pipeline plays.
  const bool running = state == kPlaying || state == kScanning;
  const int64_t raw = parts_.nowMs ? parts_.nowMs() : 0;
  std::lock_guard guard(clockLock_);
  // A negative pausedAtMs_ means the clock runs. Testing it keeps a second non-running state, such
  // as paused followed by stopped, from moving the start of the pause and losing the time already
  // spent in it.
  if (!running && pausedAtMs_ < 0) {
    pausedAtMs_ = raw;
  } else if (running && pausedAtMs_ >= 0) {
    pausedForMs_ += raw - pausedAtMs_;
    pausedAtMs_ = -1;
  }
}

void CDvdPlayer::Teardown() {
  // The pipeline (and with it the source's task, the only other user of the
  // navigator and the translator) ends before anything it reaches goes.
  dialogs_.reset();
  dueTimer_.stop();
  // Cleared before the graph is destroyed, so a delay query that starts from now on finds null and
  // answers 0 instead of reaching into a graph that is going away.
  graphForTask_ = nullptr;
  graph_.reset();
  // The captions went with the pipeline; the next one starts without them.
  closedCaptions_ = false;
  // The wake callback holds a plain pointer to the window, so it has to be removed before the
  // window is destroyed.
  events_.SetWake({});
  if (window_) {
    window_->TearDown();
    window_.reset();
  }
  // The translator was built with a reference to the navigator and therefore goes first.
  translator_.reset();
  navigator_.reset();
  bookmarks_.reset();
  info_.reset();
  SetState(kNoGraph);
}

// The return value says whether the player still exists after the box, not what the user did. On
// false the caller must return without touching a member. With no message sink nothing is shown
// and the result is true.
bool CDvdPlayer::Message(const QString& text, const QString& caption, bool ownedByWindow,
                         dvd::DvdMessages::Icon icon) {
  if (parts_.messages == nullptr) return true;
  const std::shared_ptr<bool> alive = alive_;
  parts_.messages->Show(ownedByWindow && window_ ? window_->widget() : nullptr, text, caption, icon);
  return *alive;
}

// Two separate results: the return value is false when the player was destroyed during the
// question, and *answer holds the reply. Without a message sink the reply counts as Yes, so an
// unattended run goes on.
bool CDvdPlayer::Ask(const QString& text, const QString& caption, bool ownedByWindow, bool* answer) {
  *answer = true;
  if (parts_.messages == nullptr) return true;
  const std::shared_ptr<bool> alive = alive_;
  *answer = parts_.messages->Ask(ownedByWindow && window_ ? window_->widget() : nullptr, text, caption);
  return *alive;
}

// --- opening -----------------------------------------------------------------

bool CDvdPlayer::Open(const QString& path) {
  Teardown();
  path_ = path;
  const std::shared_ptr<bool> alive = alive_;
  const bool built = BuildGraph(path.toStdString());
  // Must come before the test of built: BuildGraph can show boxes, and if the player was destroyed
  // during one, even Teardown would work on freed members.
  if (!*alive) return false;
  if (!built) {
    Teardown();
    return false;
  }
  // The pipeline starts from the disc's beginning: the directory is set.
  SetState(kStoppedAfterDirectory);
  return true;
}

// Creates the parts in the order in which they refer to each other. On failure it returns with
// some of them already made, and Open's Teardown removes those.
bool CDvdPlayer::BuildGraph(const std::string& path) {
  std::string error;
  std::unique_ptr<dvd::Navigator> navigator =
      parts_.openNavigator ? parts_.openNavigator(path, &error) : nullptr;
  if (!navigator) {
    Message(QString::fromStdString(error.empty() ? "The DVD-Video disc could not be read." : error),
            kRenderFailed, false);
    return false;
  }
  navigator_ = std::make_unique<dvd::LockedNavigator>(std::move(navigator));

  // Done before the window and the graph exist, so a user who declines to go on with missing
  // decoders sees no video window appear.
  if (parts_.hasAudioDecoder) {
    const dvd::RenderStatus status = dvd::CheckDecoders(
        navigator_->AudioStreams(), navigator_->Subpictures().count, parts_.hasAudioDecoder);
    if (status.Partial()) {
      QString report = dvd::RenderStatusReport(status);
      if (report.isEmpty()) report = QStringLiteral("An unknown error has occurred");
      report += QStringLiteral("\n\nDo you still want to continue?");
      bool goOn = false;
      if (!Ask(report, QStringLiteral("Warning"), false, &goOn) || !goOn) return false;
    }
  }

  // The window comes before the graph because makeGraph needs the video sink it creates.
  CreateVideoWindow();
  // The second callback gives the delay between reading and showing. It reads graphForTask_
  // because the translator exists before the graph and runs on the source's task; until the
  // pointer is set it reports 0.
  translator_ = std::make_unique<dvd::NavEventTranslator>(*navigator_, events_, [this] { return ClockMs(); }, [this] {
    dvd::DvdGraph* graph = graphForTask_.load();
    return graph ? graph->PresentationDelayMs() : int64_t{0};
  });
  // The lambdas below capture plain pointers. That holds because Teardown ends the graph, and the
  // reader with it, before it resets the translator, and because the queue is a member.
  dvd::NavEventTranslator* translator = translator_.get();
  dvd::DvdEventQueue* queue = &events_;
  // What was read before a reset stop never shows: its events go with it.
  navigator_->SetRestartHandler([translator, queue] {
    translator->Reset();
    queue->Clear();
  });
  auto reader = std::make_unique<dvd::NavigatorPackReader>(
      *navigator_, [translator](const dvd::NavEvent& event) { translator->Observe(event); });
  bool decoderMissing = false;
  graph_ = parts_.makeGraph ? parts_.makeGraph(std::move(reader), window_->CreateVideoSink(), &error, &decoderMissing)
                            : nullptr;
  // Nothing after these boxes touches a member, so their results can be ignored; Open finds out
  // for itself whether the player is still there.
  if (!graph_) {
    if (decoderMissing) {
      Message(kDecoderMissing, QStringLiteral("Can't initialize the DVD function"), false);
    } else {
      Message(QString::fromStdString(error), kRenderFailed, false);
    }
    return false;
  }
  graphForTask_ = graph_.get();
  // The handler only queues the error. Stopping the pipeline and showing the box happen later in
  // HandleEvent, not inside the failing pipeline's own call.
  graph_->SetErrorHandler([queue](const std::string& text) {
    queue->Post({dvd::kEventErrorAbort, 0, 0, text});
  });
  SetState(kStopped);

  // Disc information is optional. Without it the bookmarks get an empty DiscId and the dialog
  // runner gets a null pointer.
  if (parts_.openDiscInfo) info_ = parts_.openDiscInfo(path);
  bookmarks_ = std::make_unique<dvd::BookmarkKeeper>(parts_.bookmarkPath, info_ ? info_->Id() : dvd::DiscId{});
  dialogs_ = std::make_unique<CDvdDialogRunner>(*navigator_, info_.get(), *this,
                                                parts_.makeAsker ? parts_.makeAsker()
                                                                 : std::make_unique<ModalDialogAsker>());
  return true;
}

void CDvdPlayer::CreateVideoWindow() {
  window_ = parts_.makeWindow(host_, *this);
  window_->SetVideoWindowTitle(QStringLiteral("DVD Video Window"));
  DvdWindow* window = window_.get();
  events_.SetWake([window] { window->PostGraphNotify(); });
}

// Changes the disc while window, graph and translator stay. Only the navigator inside the
// LockedNavigator is exchanged, so the references the reader and the translator hold remain valid.
// If the new path cannot be opened, the old navigator and path_ remain, but playback has already
// been stopped.
bool CDvdPlayer::SetDirectory(const QString& path) {
  if (!navigator_ || !graph_) return false;
  if (graph_->ResetStop()) SetState(kStoppedAfterDirectory);
  std::string error;
  std::unique_ptr<dvd::Navigator> next = parts_.openNavigator(path.toStdString(), &error);
  if (!next) return false;
  // The source's task has ended with the stop: nothing reads meanwhile.
  navigator_->Replace(std::move(next));
  path_ = path;
  return true;
}

// Remembers the length whenever the navigator is reading the title on screen, and returns that
// value once it has read on into something else. Only if the shown title's length was never caught
// does it fall back to the length at the reading position. Lengths come in 90 kHz ticks, so 90000
// make a second.
qint64 CDvdPlayer::GetTitleLengthSeconds() const {
  if (!navigator_) return 0;
  // The length of the title shown: the navigator may already read a menu
  // or the next title.
  const dvd::PlaybackPosition pos = navigator_->Position();
  if (pos.title > 0 && pos.title == title_ && pos.length90k > 0) {
    lengthTitle_ = pos.title;
    lengthSeconds_ = pos.length90k / 90000;
  }
  if (title_ > 0 && lengthTitle_ == title_) return lengthSeconds_;
  return pos.length90k > 0 ? pos.length90k / 90000 : 0;
}

// --- events ------------------------------------------------------------------

void CDvdPlayer::OnGraphNotify() {
  // A message box shown for one event runs an event loop that may deliver
  // the next notification: the loop already running takes those events.
  if (handlingEvents_) return;
  handlingEvents_ = true;
  const std::shared_ptr<bool> alive = alive_;
  dvd::DvdEvent event;
  int64_t waitMs = 0;
  // Without a clock source the time passed is INT64_MAX, which makes every queued event due at
  // once.
  while (events_.Take(event, parts_.nowMs ? ClockMs() : INT64_MAX, &waitMs)) {
    HandleEvent(event);
    // HandleEvent may have shown a box during which the player was destroyed. Resetting
    // handlingEvents_ would then write to freed memory.
    if (!*alive) return;
    waitMs = 0;
  }
  handlingEvents_ = false;
  // The next event belongs to a picture not shown yet.
  if (waitMs > 0) dueTimer_.start(static_cast<int>(std::min<int64_t>(waitMs, 10000)));
}

void CDvdPlayer::StopAfterError() {
  // The pipeline is stopped, and the state says so: the next Play starts
  // the disc again instead of finding a "playing" engine with nothing running.
  if (graph_ && graph_->ResetStop()) SetState(kStopped);
  RepaintMain();
}

void CDvdPlayer::HandleEvent(const dvd::DvdEvent& event) {
  using dvd::DvdMessages;
  // The time event recurs throughout playback and would drown the others in the log.
  if (event.code != dvd::kEventCurrentTime) {
    qCInfo(lcDvd).noquote() << QStringLiteral("event 0x%1 %2").arg(event.code, 0, 16).arg(event.param1);
  }
  switch (event.code) {
    case dvd::kEventDomainChange:
      switch (static_cast<dvd::Domain>(event.param1)) {
        case dvd::Domain::VideoManagerMenu:
        case dvd::Domain::TitleSetMenu: inMenu_ = true; break;
        // First play and stop are no menus either: the menu keys open a menu
        // again after them.
        case dvd::Domain::Title:
        case dvd::Domain::FirstPlay:
        case dvd::Domain::Stop: inMenu_ = false; break;
        default: break;
      }
      break;
    case dvd::kEventTitleChange:
      title_ = static_cast<int>(event.param1);
      host_.PostUpdateStatus();
      // A title the chosen parental level forbids does not play, however the
      // disc's program reached it.
      if (!TitleAllowed(title_)) HandleEvent({dvd::kEventError, 5, 0, {}});
      break;
    case dvd::kEventChapterStart:
      chapter_ = static_cast<int>(event.param1);
      host_.PostUpdateStatus();
      break;
    case dvd::kEventStillOn:
      if (event.param1 == 1) still_ = true;
      break;
    case dvd::kEventStillOff: still_ = false; break;
    case dvd::kEventError: {
      QString text;
      switch (event.param1) {
        case 1:
          text = QStringLiteral(
              "An unexpected error (possibly incorrectly authored content)\nwas encountered.\n"
              "Can't playback this DVD-Video disc.");
          break;
        case 3:
          text = QStringLiteral(
              "This DVD-Video disc is incorrectly authored for version 1.0 of the DVD-Video format.\nCan't playback this disc.");
          break;
        case 5:
          text = kLowParentalLevel;
          break;
        default:
          text = QStringLiteral("The DVD-Video disc reported error %1.\nPlayback has stopped.").arg(event.param1);
          break;
      }
      // Here the box comes first and the stop follows, so the check is needed before
      // StopAfterError uses the graph.
      if (!Message(text, QStringLiteral("Error"), true, DvdMessages::Icon::Information)) return;
      StopAfterError();
      break;
    }
    case dvd::kEventWarning: {
      QString text;
      bool owned = false;
      switch (event.param1) {
        case 4:
          text = QStringLiteral("A file on the DVD disc could not be opened. Playback may not continue.");
          owned = true;
          break;
        case 5:
          text = QStringLiteral(
              "Could not move to a different part of a file on the DVD disc. Playback may not continue.");
          break;
        case 6:
          text = QStringLiteral("Could not read part of a file on the DVD disc. Playback may not continue.");
          break;
        // Other warning codes are dropped without a box, and playback continues.
        default: return;
      }
      Message(text, QStringLiteral("Warning"), owned, DvdMessages::Icon::Information);
      break;
    }
    case dvd::kEventErrorAbort:
      // The disc could not be read on, or a decoder gave up: the pipeline has
      // ended, so playback stops and the user learns why.
      StopAfterError();
      Message(QStringLiteral("Playback of the DVD-Video disc has stopped:\n%1")
                  .arg(QString::fromStdString(event.text)),
              QStringLiteral("Error"), true, DvdMessages::Icon::Information);
      break;
    case dvd::kEventNoFirstPlay:
      // Title 1 was started on the source's task as the event was read.
      Done(static_cast<NavStatus>(event.param1));
      break;
    case dvd::kEventParentalLevelChange: {
      bool accept = false;
      if (!Ask(QStringLiteral("Accept Parental Level Change Request?"), QStringLiteral("Accept Change?"), true,
               &accept))
        return;
      // The navigator cannot go on to content above the level without the
      // change: refusing it ends playback here.
      if (!accept) StopDvd();
      break;
    }
    case dvd::kEventCurrentTime:
      time_ = dvd::Hmsf::FromPacked(static_cast<uint32_t>(event.param1));
      host_.PostUpdateStatus();
      break;
    default: break;
  }
}

// --- operations --------------------------------------------------------------

bool CDvdPlayer::Done(NavStatus status) {
  if (status == NavStatus::kInhibited) host_.OnOperationProhibited();
  return status == NavStatus::kOk;
}

// To be called after a successful jump. A still picture held at the old place would otherwise keep
// the pipeline waiting, and still_ would make the next Play try to skip a still that is no longer
// there.
void CDvdPlayer::AfterJump() {
  if (graph_) graph_->EndStill();
  still_ = false;
}

void CDvdPlayer::RepaintMain() {
  if (QWidget* main = host_.MainWindow()) main->update();
}

bool CDvdPlayer::PlayDvd() {
  if (window_) window_->ShowOnFirstPlay();
  if (!graph_) return false;
  switch (state_) {
    case kPlaying:
      // Play during a still frame means going on past it: the state is already playing, so Run
      // would not be the way out.
      if (still_ && navigator_) {
        if (!Done(navigator_->StillSkip())) return false;
        graph_->EndStill();
        still_ = false;
      }
      return true;
    case kStopped:
    case kStoppedAfterDirectory:
    case kPaused:
    case kStepping:
    case kScanning:
      if (!graph_->Run()) return false;
      SetState(kPlaying);
      return true;
    default: return false;
  }
}

// In a state that is neither playing nor scanning there is nothing to pause, and the call still
// counts as a success.
bool CDvdPlayer::PauseDvd() {
  if (state_ == kNoGraph || !graph_) return false;
  bool ok = true;
  if (state_ == kPlaying || state_ == kScanning) {
    ok = graph_->Pause();
    if (ok) SetState(kPaused);
  }
  RepaintMain();
  return ok;
}

bool CDvdPlayer::StopDvd() {
  if (state_ == kNoGraph || !graph_) return false;
  if (state_ == kPlaying || state_ == kStepping || state_ == kScanning) {
    if (graph_->Pause()) SetState(kPaused);
  }
  bool ok = false;
  // Tests state_ again because the block above may just have changed it to paused. If that pause
  // failed, the state is still a running one, no reset is attempted and the result is false.
  if (state_ == kPaused || state_ == kStopped || state_ == kStoppedAfterDirectory) {
    ok = graph_->ResetStop();
    if (ok) {
      SetState(kStopped);
      still_ = false;
      time_ = {};
    }
  }
  RepaintMain();
  return ok;
}

void CDvdPlayer::ScanForward(double rate) {
  if (!graph_ || !navigator_ || (state_ != kPlaying && state_ != kScanning)) return;
  if (!navigator_->Allows(dvd::UserOp::ForwardScan)) {
    host_.OnOperationProhibited();
    return;
  }
  // Only the method decides the direction; the sign of the configured rate does not matter.
  if (graph_->Scan(std::abs(rate))) SetState(kScanning);
}

void CDvdPlayer::ScanBackward(double rate) {
  if (!graph_ || !navigator_ || (state_ != kPlaying && state_ != kScanning)) return;
  if (!navigator_->Allows(dvd::UserOp::BackwardScan)) {
    host_.OnOperationProhibited();
    return;
  }
  if (graph_->Scan(-std::abs(rate))) SetState(kScanning);
}

// Compares titles only: the navigator may already be in a later chapter of the same title. Callers
// must have checked navigator_ for null.
bool CDvdPlayer::ShownChapterIsReadChapter() const {
  return title_ > 0 && chapter_ > 0 && navigator_->Position().title == title_;
}

void CDvdPlayer::NextChapter() {
  if (state_ != kPlaying || !navigator_) return;
  // The navigator reads ahead of the picture on screen, by more than a short
  // chapter: the next chapter is the one after the chapter shown.
  if (ShownChapterIsReadChapter() && chapter_ < navigator_->ChapterCount(title_)) {
    // The jump is made with PlayChapter, so the disc's permission for the next-chapter operation
    // is asked for explicitly. With chapter 4 on screen and chapter 5 already being read, this
    // plays 5, where the navigator's own step would count from its reading position.
    if (!navigator_->Allows(dvd::UserOp::NextProgram)) {
      host_.OnOperationProhibited();
      return;
    }
    if (Done(navigator_->PlayChapter(title_, chapter_ + 1))) AfterJump();
    return;
  }
  // Reached on the last chapter, or when the title read is not the title shown; the navigator then
  // decides where to go from its own position.
  if (Done(navigator_->NextChapter())) AfterJump();
}

void CDvdPlayer::PreviousChapter() {
  if (state_ != kPlaying || !navigator_) return;
  if (ShownChapterIsReadChapter() && chapter_ > 1) {
    if (!navigator_->Allows(dvd::UserOp::PreviousOrTopProgram)) {
      host_.OnOperationProhibited();
      return;
    }
    if (Done(navigator_->PlayChapter(title_, chapter_ - 1))) AfterJump();
    return;
  }
  if (Done(navigator_->PreviousChapter())) AfterJump();
}

// Works as a toggle: inside a menu it resumes the title and ignores the requested menu, elsewhere
// it opens that menu, which needs running playback.
bool CDvdPlayer::ShowMenu(dvd::Menu menu) {
  if (state_ == kNoGraph || !navigator_ || !graph_) return false;
  if (inMenu_) {
    const NavStatus status = navigator_->Resume();
    // Whether or not the title could be resumed (a menu reached from the
    // first-play chain has nothing to resume), the next menu key opens the
    // menu again instead of trying to resume for ever.
    inMenu_ = false;
    if (!Done(status)) return false;
  } else {
    if (state_ != kPlaying && state_ != kScanning) return false;
    if (!Done(navigator_->ShowMenu(menu))) return false;
    // Set at once, because the domain event that would say so is only due with the menu's picture.
    // A second key press before then already means resume.
    inMenu_ = true;
  }
  // A menu plays at normal speed.
  if (state_ == kScanning && !graph_->Run()) return true;
  SetState(kPlaying);
  AfterJump();
  return true;
}

// Without a dialog runner no parental level applies and all titles are allowed.
bool CDvdPlayer::TitleAllowed(int title) const { return !dialogs_ || dialogs_->TitleAllowed(title); }

bool CDvdPlayer::PlayTitle(int title) {
  if (!navigator_ || title < 1) return false;
  if (!TitleAllowed(title)) {
    Message(kLowParentalLevel, QStringLiteral("Error"), true, dvd::DvdMessages::Icon::Information);
    return false;
  }
  if (!Done(navigator_->PlayTitle(title))) return false;
  AfterJump();
  return true;
}

bool CDvdPlayer::PlayChapter(int chapter) {
  if (!navigator_ || chapter < 1) return false;
  // Takes the title being read, which can already differ from title_; outside a title there is no
  // chapter to play.
  const int title = navigator_->Position().title;
  if (title < 1) return false;
  if (!Done(navigator_->PlayChapter(title, chapter))) return false;
  AfterJump();
  return true;
}

void CDvdPlayer::PlayChapterInTitle(int title, int chapter) {
  if (!navigator_ || title < 1 || chapter < 1) return;
  if (Done(navigator_->PlayChapter(title, chapter))) AfterJump();
}

// Builds a position in 90 kHz ticks, with 3000 ticks per frame at 30 frames a second. 0:01:30 and
// frame 15 give 90 * 90000 + 15 * 3000 = 8145000. Widening to int64_t before multiplying avoids
// overflow for large hours.
void CDvdPlayer::PlayAtTime(int hours, int minutes, int seconds, int frames) {
  if (!navigator_) return;
  const int64_t total = int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds;
  if (total < 0) return;
  if (Done(navigator_->PlayAtTime(total * 90000 + int64_t{std::clamp(frames, 0, 29)} * 3000))) AfterJump();
}

// Moves relative to the time shown and keeps its frame number. From 3725 s, a skip of 30 gives
// 3755 s, shown as 1:02:35. Going back beyond the start lands on 0; in a title of 3600 s, a target
// of 3610 becomes 3599.
void CDvdPlayer::Skip(int seconds) {
  if (!navigator_) return;
  int64_t target = std::max<int64_t>(GetCurrentTimeSeconds() + seconds, 0);
  // Past the end of the title there is nothing to play: the last second.
  const qint64 length = GetTitleLengthSeconds();
  if (length > 0) target = std::min<int64_t>(target, length - 1);
  const dvd::Hmsf at{static_cast<int>(std::min<int64_t>(target / 3600, 255)), static_cast<int>(target / 60 % 60),
                     static_cast<int>(target % 60), time_.frames};
  if (!Done(navigator_->PlayAtTime(target * 90000 + int64_t{at.frames} * 3000))) return;
  // The time shown moves only when the jump was made.
  time_ = at;
  AfterJump();
  host_.PostUpdateStatus();
}

// The graph has to be paused before a single frame can be stepped. kStepping does not count as
// running, so ClockMs stands still as well.
void CDvdPlayer::StepForward() {
  if (state_ == kNoGraph || !graph_ || !graph_->CanStep()) return;
  if (!graph_->Pause()) return;
  SetState(kStepping);
  graph_->StepFrame();
}

bool CDvdPlayer::SetClosedCaptions(bool on) {
  // The flag follows only an accepted change, so ToggleClosedCaptions keeps toggling from what the
  // graph really does.
  if (!graph_ || !graph_->SetClosedCaptions(on)) return false;
  closedCaptions_ = on;
  return true;
}

bool CDvdPlayer::ToggleClosedCaptions() { return SetClosedCaptions(!closedCaptions_); }

void CDvdPlayer::ShowSubpictureStream(int stream) {
  if (!navigator_) return;
  // Display is switched on first; if the disc forbids that, the stream selection is left as it
  // was.
  if (!Done(navigator_->SetSubpicturesShown(true))) return;
  subpicturesShown_ = true;
  Done(navigator_->SelectSubpictureStream(stream));
}

bool CDvdPlayer::HideSubpictures() {
  if (!navigator_ || !Done(navigator_->SetSubpicturesShown(false))) return false;
  subpicturesShown_ = false;
  return true;
}

void CDvdPlayer::ToggleMute() {
  int level = 0;
  if (!graph_ || !graph_->GetVolume(&level)) return;
  // Muting leaves savedVolume_ alone, so unmuting returns to the level last stored by SetVolume,
  // VolumeUp or VolumeDown.
  graph_->SetVolume(level == kSilent ? savedVolume_ : kSilent);
}

void CDvdPlayer::VolumeUp() {
  // Reads the current level straight into savedVolume_ and steps from there. After a mute the step
  // therefore starts at silence, and the level from before the mute is replaced.
  if (!graph_ || !graph_->GetVolume(&savedVolume_)) return;
  savedVolume_ = std::min(savedVolume_ + kVolumeStep, 0);
  graph_->SetVolume(savedVolume_);
}

void CDvdPlayer::VolumeDown() {
  if (!graph_ || !graph_->GetVolume(&savedVolume_)) return;
  savedVolume_ = std::max(savedVolume_ - kVolumeStep, kSilent);
  graph_->SetVolume(savedVolume_);
}

int CDvdPlayer::VolumeLevelForFraction(double x) {
  // In double precision throughout: 0.1 gives -4500 and 0.3 gives -2100
  // exactly (single precision would leave them one above).
  if (!(x >= 0.01)) return kSilent;
  const double c = x * 10000;
  double level;
  if (x < 0.2) {
    level = c * 0.5 - 5000;
  } else if (x < 0.5) {
    level = c * 0.3 - 3000;
  } else {
    level = c * 0.2 - 2000;
  }
  // Truncates toward zero and caps at full volume: 1.0 gives exactly 0, and larger fractions stay
  // at 0. At the segment borders 0.2 gives -2400 and 0.5 gives -1000.
  level = std::min(std::trunc(level), 0.0);
  return level < -9999 ? kSilent : static_cast<int>(level);
}

void CDvdPlayer::SetVolume(double fraction) {
  if (!graph_) return;
  savedVolume_ = VolumeLevelForFraction(fraction);
  graph_->SetVolume(savedVolume_);
}

void CDvdPlayer::SetChannel(int channel) {
  int balance = 0;
  // Reading the balance first also shows whether it can be controlled at all; if not,
  // audioChannel_ keeps its value.
  if (!graph_ || !graph_->GetBalance(&balance)) return;
  switch (channel) {
    case 0: graph_->SetBalance(0); break;
    case 1: graph_->SetBalance(10000); break;
    case -1: graph_->SetBalance(-10000); break;
    default:
      if (!Message(QStringLiteral("unknown channel settings"), QStringLiteral("error"), false)) return;
      graph_->SetBalance(balance);
      break;
  }
  audioChannel_ = channel;
}

void CDvdPlayer::OverlayBrightness() {
  if (!graph_) return;
  // The picture's colour controls are the decoder's: without them there is
  // nothing to brighten, whatever else the pipeline has.
  if (!graph_->HasColourControls()) {
    Message(QStringLiteral("Cannot get the IID_IMixerPinConfig2 interface.Sorry, can't control DVD color."),
            kDvdError, false);
    return;
  }
  if (!graph_->SetBrightness(10000)) {
    Message(QStringLiteral(
                "Cannot control the GetOverlaySurfaceColorControls interface.Sorry, can't control DVD color."),
            kDvdError, false);
  }
}

void CDvdPlayer::ShowAudioFilterPages() {
  // The audio decoders here have no property pages; the channel choice
  // becomes the decoder's own, as after those pages.
  audioChannel_ = 6;
}

void CDvdPlayer::SaveBookmark() {
  // The place on screen: the navigator reads ahead of it by what is buffered.
  if (!bookmarks_ || !navigator_ || inMenu_) return;
  // The time uses the same 90 kHz scale as PlayAtTime, frames included.
  const dvd::ShownPlace shown{title_, chapter_, GetCurrentTimeSeconds() * 90000 + int64_t{time_.frames} * 3000};
  // The lookup finds the program chain and program where a chapter starts. It returns false when
  // there is no disc information.
  bookmarks_->Save(*navigator_, shown, [this](int title, int chapter, int* programChain, int* program) {
    return info_ && info_->ChapterStart(title, chapter, programChain, program);
  });
}

void CDvdPlayer::RestoreBookmark() {
  if (bookmarks_ && navigator_ && bookmarks_->Restore(*navigator_)) AfterJump();
}

void CDvdPlayer::RunDialog(int command) {
  if (dialogs_) dialogs_->Run(command);
}

std::optional<DvdTimeCode> CDvdPlayer::ShownTime() const {
  return DvdTimeCode{time_.hours, time_.minutes, time_.seconds, time_.frames};
}

QWidget* CDvdPlayer::DialogOwner() { return window_ ? window_->widget() : nullptr; }

void CDvdPlayer::ShowMessage(const QString& text, const QString& caption) { Message(text, caption, true); }

bool CDvdPlayer::SetAudioMix(const std::vector<std::vector<float>>& matrix) {
  return graph_ && graph_->SetChannelMix(matrix);
}

// The graph's own size wins; the window's picture size serves only when the graph has none, and
// with neither the result is empty.
std::optional<QSize> CDvdPlayer::NativeVideoSize() const {
  if (graph_) {
    if (std::optional<QSize> size = graph_->VideoSize()) return size;
  }
  return window_ ? window_->PictureSize() : std::nullopt;
}

void CDvdPlayer::ToggleFullScreen() {
  if (window_) window_->ToggleFullScreen(NativeVideoSize());
}

void CDvdPlayer::SetVideoSize(int multiplier, int divider) {
  // Non-positive factors are ignored, which also rules out a division by zero. Command 40037, for
  // example, passes 1 and 2 for half size.
  if (window_ && multiplier > 0 && divider > 0) window_->SetVideoScale(multiplier, divider, NativeVideoSize());
}

// --- the video window ----------------------------------------------------------

void CDvdPlayer::HandleKeyUp(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: OnNavigationKey(DvdNavigationKey::Activate); break;
    case Qt::Key_Left: OnNavigationKey(DvdNavigationKey::Left); break;
    case Qt::Key_Up: OnNavigationKey(DvdNavigationKey::Up); break;
    case Qt::Key_Right: OnNavigationKey(DvdNavigationKey::Right); break;
    case Qt::Key_Down: OnNavigationKey(DvdNavigationKey::Down); break;
    case Qt::Key_Escape:
      if (window_ && window_->isFullScreen()) window_->LeaveFullScreen();
      break;
    default: break;
  }
}

void CDvdPlayer::OnNavigationKey(DvdNavigationKey key) {
  if (!navigator_) return;
  qCInfo(lcDvd) << "navigation key" << static_cast<int>(key);
  switch (key) {
    case DvdNavigationKey::Activate:
      // Activating a button can jump elsewhere on the disc, so a pending still is ended. The arrow
      // keys only move the selection and leave the still in place.
      if (Done(navigator_->ActivateButton())) AfterJump();
      break;
    case DvdNavigationKey::Left: Done(navigator_->SelectButton(dvd::Direction::Left)); break;
    case DvdNavigationKey::Up: Done(navigator_->SelectButton(dvd::Direction::Up)); break;
    case DvdNavigationKey::Right: Done(navigator_->SelectButton(dvd::Direction::Right)); break;
    case DvdNavigationKey::Down: Done(navigator_->SelectButton(dvd::Direction::Down)); break;
  }
}

void CDvdPlayer::SelectAtPosition(QPoint p) {
  // The status is not passed to Done, so a selection the disc forbids raises no notice here,
  // unlike a click in ActivateAtPosition.
  if (navigator_) navigator_->SelectButtonAt(p.x(), p.y());
}

void CDvdPlayer::ActivateAtPosition(QPoint p) {
  if (navigator_ && Done(navigator_->ActivateButtonAt(p.x(), p.y()))) AfterJump();
}

// Only posts the command to the host and does not take the player down itself, so the window that
// sent the request is not destroyed in the middle of its own handler.
void CDvdPlayer::OnCloseRequested() { host_.PostCommand(40047); }

// Handles the computed menu ranges first and then the fixed commands. The ranges do not overlap,
// so the order of the tests does not matter; unknown numbers are ignored.
void CDvdPlayer::OnWindowCommand(int command) {
  const PlayerSettings& settings = host_.Settings();
  if (command >= kCmdTitleBase + 1 && command <= kCmdTitleBase + kMaxTitleItems) {
    PlayTitle(command - kCmdTitleBase);
    return;
  }
  if (command >= kCmdChapterBase + 1 && command <= kCmdChapterBase + kMaxChapterItems) {
    PlayChapter(command - kCmdChapterBase);
    return;
  }
  if ((command >= kCmdSubpictureFirst && command < kCmdSubpictureFirst + kMaxSubpictureItems) ||
      command == kCmdSubpictureForced) {
    ShowSubpictureStream(command - kCmdSubpictureFirst);
    return;
  }
  if (command >= kCmdAudioFirst && command < kCmdAudioFirst + kMaxAudioItems) {
    if (navigator_) Done(navigator_->SelectAudioStream(command - kCmdAudioFirst));
    return;
  }
  switch (command) {
    case 40001: host_.PostCommand(40001); break;
    case 40003: PlayDvd(); break;
    case 40004: PauseDvd(); break;
    case 40005: StopDvd(); break;
    case 40006: ScanForward(settings.fastForward); break;
    case 40007: ScanBackward(settings.fastBackward); break;
    case 40008: NextChapter(); break;
    case 40009: PreviousChapter(); break;
    case 40010: ShowMenu(dvd::Menu::Root); break;
    case 40011: ShowMenu(dvd::Menu::Title); break;
    case 40015: ToggleClosedCaptions(); break;
    case 40016: ToggleFullScreen(); break;
    case 40017:
    case 40030:
    case 40031:
    case 40032:
    case 40033:
    case 40035: RunDialog(command); break;
    case 40022: SaveBookmark(); break;
    case 40023: RestoreBookmark(); break;
    case 40029: StepForward(); break;
    case 40036: SetVideoSize(1, 1); break;
    case 40037: SetVideoSize(1, 2); break;
    case 40039: SetVideoSize(2, 1); break;
    case 40044: ToggleMute(); break;
    case 40047: OnCloseRequested(); break;
    case 40052: VolumeUp(); break;
    case 40053: VolumeDown(); break;
    case 40054: OverlayBrightness(); break;
    case 40058: SetChannel(1); break;
    case 40059: SetChannel(-1); break;
    case 40060: SetChannel(0); break;
    case 40061: Skip(settings.skipForward); break;
    // The setting is a distance backwards, so it is negated for Skip, which takes signed seconds.
    case 40062: Skip(-settings.skipBackward); break;
    case 40063: ScanForward(static_cast<double>(settings.slowForward)); break;
    case 40064: ScanBackward(static_cast<double>(settings.slowBackward)); break;
    case 40070: HideSubpictures(); break;
    case 40073: ShowAudioFilterPages(); break;
    default: break;
  }
}

namespace {

// The stream's two-letter code, and its Windows identifier for a name from
// our own table when the locale has none for the code.
DvdStreamLanguage StreamLanguage(const std::string& iso) {
  DvdStreamLanguage language{QString::fromStdString(iso), 0};
  // Packs the two letters with the first in the high byte: "en" becomes 0x656E. The casts to
  // uint8_t keep a negative char from spreading its sign bits into the result. Codes of another
  // length keep the identifier 0.
  if (iso.size() == 2)
    language.attributeLanguage = dvd::LcidFromIsoLanguage(
        static_cast<uint16_t>(static_cast<uint8_t>(iso[0]) << 8 | static_cast<uint8_t>(iso[1])));
  return language;
}

}  // namespace

// Collects what the menus need in one copy. Title and chapter come from the reading position here,
// not from title_ and chapter_. Without a navigator only the state and the caption flag are filled
// in.
DvdMenuSnapshot CDvdPlayer::MenuSnapshot() const {
  DvdMenuSnapshot s;
  s.playerState = state_;
  s.closedCaptions = closedCaptions_;
  if (!navigator_) return s;
  if (state_ != kNoGraph) {
    const dvd::StreamState spu = navigator_->Subpictures();
    const std::vector<dvd::SubpictureStreamInfo> spuInfo = navigator_->SubpictureStreams();
    // The count and the list come from separate calls and may disagree, so the smallest value
    // limits the loop and keeps the index inside the list.
    const int spuCount = std::min({spu.count, static_cast<int>(spuInfo.size()), kMaxSubpictureItems});
    for (int i = 0; i < spuCount; ++i) s.subpictures.push_back(StreamLanguage(spuInfo[size_t(i)].language));
    // A current stream beyond the listed ones becomes -1: with 40 streams and number 35 active, 32
    // are listed and none is marked.
    s.currentSubpicture = spu.current < spuCount ? spu.current : -1;
    s.subpicturesDisabled = !spu.shown;

    const dvd::StreamState audio = navigator_->Audio();
    const std::vector<dvd::AudioStreamInfo> audioInfo = navigator_->AudioStreams();
    const int audioCount = std::min({audio.count, static_cast<int>(audioInfo.size()), kMaxAudioItems});
    for (int i = 0; i < audioCount; ++i) s.audio.push_back(StreamLanguage(audioInfo[size_t(i)].language));
    s.currentAudio = audio.current < audioCount ? audio.current : -1;
  }
  s.titleCount = std::clamp(navigator_->TitleCount(), 0, kMaxTitleItems);
  const dvd::PlaybackPosition pos = navigator_->Position();
  s.currentTitle = pos.title;
  s.currentChapter = pos.chapter;
  // The chapter count is only asked for inside a title. Clamping to 999 keeps each entry within
  // the range OnWindowCommand accepts, up to 46399.
  s.chapterCount = pos.title > 0 ? std::clamp(navigator_->ChapterCount(pos.title), 0, kMaxChapterItems) : 0;
  return s;
}

}  // namespace solvanta
