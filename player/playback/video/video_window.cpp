/*
 * Runs the clip engine's top-level window and keeps the picture, the scroll bars and the
 * full-screen state in step. The video sink drops pictures into a shared mailbox; a wake event, or
 * a size or picture query, moves the newest one into current_ and on to the view. A still image,
 * once set, takes precedence over video in the queries and in the layout. Changes of size or mode
 * end in Relayout or ApplyStillLayout, which read fullScreen_, still_ and sizeFactor_, so these
 * must be set first. Commands from the mouse and the close button go out to the owner or the host
 * instead of being carried out here.
 */
#include "player/playback/video/video_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "player/playback/video/context_menu.h"
#include "player/playback/video/picture_mailbox.h"
#include "player/playback/video/picture_views.h"
#include "player/playback/video/video_geometry.h"
#include "player/playback/video/video_picture.h"
#include "player/playback/video/video_sink.h"
#include "player/playback/video/video_window_owner.h"
#include "player/playback/video/window_basics.h"
#include "player/playback/video/window_placement.h"
#include "player/shell/engine_api.h"

namespace solvanta {
namespace {

constexpr int kCommandFullScreen = 40016;
constexpr int kCommandClose = 40047;

// The number is registered on the first call and kept for the process, so PostGraphNotify and
// event() compare the same value. Initialisation of a function-local static is thread-safe, which
// matters because the first call may come from a streaming thread.
QEvent::Type GraphNotifyEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Which z-order arrangement the next click outside full screen selects; one
// value for all clip windows of the process.
int windowedClickToggle = 1;

}  // namespace

CVideoWindow::CVideoWindow(EngineHost& host, VideoWindowOwner& owner)
    : QWidget(nullptr, Qt::Window),
      host_(host),
      owner_(owner),
      mailbox_(std::make_shared<PictureMailbox>(this)),
      cursor_(this) {
  ApplyVideoWindowLook(this);
  setAttribute(Qt::WA_DeleteOnClose, false);

  viewport_ = new QWidget(this);
  // Mouse events pass through the viewport and its child views to this window, whose handlers do
  // the clicks, the menu and the cursor tracking.
  viewport_->setAttribute(Qt::WA_TransparentForMouseEvents);
  horizontalBar_ = new QScrollBar(Qt::Horizontal, this);
  verticalBar_ = new QScrollBar(Qt::Vertical, this);
  horizontalBar_->hide();
  verticalBar_->hide();
  // A bar's value is how far the picture is shifted out of view: value 30 puts its left edge at
  // -30 inside the viewport. The view is just moved, with no new layout.
  connect(horizontalBar_, &QScrollBar::valueChanged, this, [this](int value) {
    pictureRect_.moveLeft(-value);
    if (stillView_) stillView_->move(pictureRect_.topLeft());
  });
  connect(verticalBar_, &QScrollBar::valueChanged, this, [this](int value) {
    pictureRect_.moveTop(-value);
    if (stillView_) stillView_->move(pictureRect_.topLeft());
  });

  const QRect main = host_.MainWindow() ? host_.MainWindow()->frameGeometry() : QRect();
  setGeometry(InitialWindowRect(WorkArea(), main));
  viewport_->setGeometry(rect());
}

// The sink may still share ownership of the mailbox, so dropping this window's reference would not
// by itself cut the link back to the window.
CVideoWindow::~CVideoWindow() {
  // No picture or event may be posted to the window once it goes.
  mailbox_->Detach();
}

GstElement* CVideoWindow::CreateVideoSink() {
  // The view is made once and reused for later sinks. It starts hidden when a still image already
  // occupies the viewport.
  if (!videoView_) {
    videoView_ = CreatePictureView(viewport_);
    videoView_->widget()->setGeometry(viewport_->rect());
    videoView_->widget()->setVisible(still_.isNull());
  }
  return CreatePictureSink(mailbox_);
}

// Const because the size and picture queries call it too, hence the mutable current_. An empty
// mailbox leaves the last picture in place, so a wake event whose picture a query has already
// taken does nothing.
void CVideoWindow::TakeNewestPicture() const {
  if (auto picture = mailbox_->Take()) {
    current_ = std::move(picture);
    if (videoView_) videoView_->SetPicture(current_);
  }
}

std::optional<QSize> CVideoWindow::VideoSize() const {
  if (!still_.isNull()) return still_.size();
  TakeNewestPicture();
  if (!current_) return std::nullopt;
  return current_->displaySize();
}

QImage CVideoWindow::CurrentPicture() const {
  if (!still_.isNull()) return still_;
  TakeNewestPicture();
  if (!current_) return {};
  // Converts anew on each call, stretching non-square pixels to the display size.
  return current_->ToImage(current_->displaySize());
}

void CVideoWindow::ShowStillImage(const QImage& image) {
  still_ = image;
  if (!stillView_) stillView_ = std::make_unique<RasterPictureView>(viewport_);
  stillView_->SetImage(still_);
  stillView_->show();
  if (videoView_) videoView_->widget()->hide();
  Relayout();
}

bool CVideoWindow::SetVideoSize(int multiplier, int divider) {
  // Full screen goes first, or the new size would be applied to the full-screen window and then
  // lost to the saved geometry.
  if (fullScreen_ && videoShown_) LeaveFullScreen();
  const std::optional<QSize> video = VideoSize();
  if (!video) return false;
  const std::optional<QSize> scaled = ScaledSize(*video, multiplier, divider);
  if (!scaled) return false;
  // Stored after both checks, so a failed call keeps the previous factor for Relayout; 1 / 2 gives
  // 0.5.
  sizeFactor_ = static_cast<float>(multiplier) / static_cast<float>(divider);
  if (still_.isNull()) {
    resize(*scaled);
    Relayout();
    return true;
  }
  const StillLayout layout = LayoutStillImage(*scaled, FrameExtent(), WorkArea().size(), ScrollBarExtent());
  resize(layout.clientSize);
  move(WorkArea().topLeft());
  setVisible(videoShown_);
  // Applied last: on a shown window resize() and move() run Relayout through their event handlers
  // with the old bar flags, and this overrides that result. It also reads size() to place the
  // bars.
  ApplyStillLayout(layout);
  return true;
}

void CVideoWindow::ShowVideo() {
  // Set before showing, so that the resize and move events this causes already lay out the
  // contents.
  videoShown_ = true;
  if (fullScreen_)
    showFullScreen();
  else
    showNormal();
  raise();
  activateWindow();
  setFocus();
  Relayout();
}

void CVideoWindow::EnterFullScreen() {
  if (fullScreen_) return;
  // The picture size comes first: without it the window stays as it is.
  const std::optional<QSize> video = VideoSize();
  if (!video || video->isEmpty()) return;
  const bool still = !still_.isNull();
  // Must be read before the state changes; LeaveFullScreen restores exactly this rectangle.
  savedGeometry_ = geometry();
  // Set before the window grows, so resize events on the way take the full-screen branch of
  // Relayout.
  fullScreen_ = true;
  controlsToggle_ = 1;
  horizontalBar_->hide();
  verticalBar_->hide();
  // A still image not yet shown just gets the state; ShowVideo sees fullScreen_ later and makes
  // the window visible.
  if (videoShown_ || !still)
    showFullScreen();
  else
    setWindowState(windowState() | Qt::WindowFullScreen);
  // Without a window manager (a bare X server) the full-screen state alone
  // moves nothing: cover the screen by hand as well.
  if (const QScreen* target = screen()) setGeometry(target->geometry());
  if (!still) {
    cursor_.NoteActivity();
    StartTimer(kCursorTimer, 50000);
  }
  Relayout();
}

void CVideoWindow::LeaveFullScreen() {
  if (!fullScreen_) return;
  const bool still = !still_.isNull();
  setWindowState(windowState() & ~Qt::WindowFullScreen);
  setGeometry(savedGeometry_);
  // TakeDown clears videoShown_ beforehand, so the window vanishes here instead of flashing up at
  // its windowed size.
  setVisible(videoShown_);
  if (!still) {
    StopTimer(kCursorTimer);
    cursor_.Show();
  }
  // The main window is raised first and this one after it, which leaves the clip on top.
  if (QWidget* main = host_.MainWindow()) {
    main->show();
    main->raise();
  }
  // Events from the geometry change above may still have used the full-screen layout; the final
  // Relayout, with the flag cleared, puts the windowed one back, including the wanted scroll bars.
  fullScreen_ = false;
  if (videoShown_) {
    raise();
    activateWindow();
  }
  if (still) cursor_.Show();
  Relayout();
}

void CVideoWindow::ToggleFullScreen() {
  if (fullScreen_)
    LeaveFullScreen();
  else
    EnterFullScreen();
}

bool CVideoWindow::IsFullScreen() const { return fullScreen_; }

bool CVideoWindow::TakeDown() {
  // Kept now because LeaveFullScreen resets the flag that the caller wants to know about.
  const bool wasFullScreen = fullScreen_;
  viewport_->hide();
  if (wasFullScreen) {
    videoShown_ = false;
    LeaveFullScreen();
  }
  hide();
  for (auto& [id, timer] : timers_) timer->stop();
  mailbox_->Detach();
  if (QWidget* main = host_.MainWindow()) main->update();
  return wasFullScreen;
}

void CVideoWindow::SetCaption(const QString& caption) { setWindowTitle(caption); }

void CVideoWindow::StartTimer(int id, int milliseconds) {
  // The reference lets a new timer be stored straight into the map. The connection is made once
  // per id, so starting again restarts the period without doubling the callbacks.
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->setSingleShot(id == kDeferredFullScreen);
  timer->start(milliseconds);
}

void CVideoWindow::StopTimer(int id) {
  if (auto it = timers_.find(id); it != timers_.end()) it->second->stop();
}

void CVideoWindow::PostGraphNotify() { mailbox_->Post(GraphNotifyEventType()); }

void CVideoWindow::OnTimer(int id) {
  switch (id) {
    case kCursorTimer:
      if (fullScreen_) cursor_.HideIfIdle(MouseIdleMilliseconds());
      break;
    case kPositionTimer:
      owner_.OnPositionTimer();
      break;
    case kDeferredFullScreen:
      EnterFullScreen();
      update();
      StopTimer(kDeferredFullScreen);
      break;
    default:
      break;
  }
}

bool CVideoWindow::event(QEvent* event) {
  // Both event types are numbered at run time, so they cannot be case labels.
  if (event->type() == GraphNotifyEventType()) {
    owner_.OnGraphNotify();
    return true;
  }
  if (event->type() == PictureMailbox::WakeEventType()) {
    TakeNewestPicture();
    return true;
  }
  return QWidget::event(event);
}

void CVideoWindow::closeEvent(QCloseEvent* event) {
  // Closing the window closes the clip; the main window does that.
  host_.PostCommand(kCommandClose);
  // The window stays open until the posted command is handled.
  event->ignore();
}

void CVideoWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (videoShown_) Relayout();
}

void CVideoWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (videoShown_) Relayout();
}

void CVideoWindow::Relayout() {
  const std::optional<QSize> video = VideoSize();
  if (fullScreen_) {
    viewport_->setGeometry(rect());
    const std::optional<QRect> placement =
        video ? FullScreenPlacement(size(), *video, still_.isNull() ? 10 : 1) : std::nullopt;
    // The still view wins over the video view; before either exists there is nothing to place.
    // Without a known picture size the view keeps its old geometry.
    QWidget* view = stillView_ && !still_.isNull() ? static_cast<QWidget*>(stillView_.get())
                    : videoView_                   ? videoView_->widget()
                                                   : nullptr;
    if (view && placement) view->setGeometry(*placement);
    return;
  }
  if (still_.isNull()) {
    viewport_->setGeometry(rect());
    if (videoView_) videoView_->widget()->setGeometry(viewport_->rect());
    return;
  }
  // Fractions are cut off: a width of 101 at factor 0.5 becomes 50.
  const QSize picture(static_cast<int>(static_cast<float>(still_.width()) * sizeFactor_),
                      static_cast<int>(static_cast<float>(still_.height()) * sizeFactor_));
  ApplyStillLayout(ArrangeStillImage(picture, size(), horizontalBarWanted_, verticalBarWanted_,
                                     ScrollBarExtent()));
}

// Takes over a computed layout and scrolls back to the top left. The client size must be final,
// since the bars are placed from it: with a client height of 480 and an extent of 16, the
// horizontal bar sits at y = 464.
void CVideoWindow::ApplyStillLayout(const StillLayout& layout) {
  const int extent = ScrollBarExtent();
  const QSize client = size();
  horizontalBarWanted_ = layout.horizontalBar;
  verticalBarWanted_ = layout.verticalBar;
  horizontalBar_->setVisible(layout.horizontalBar);
  verticalBar_->setVisible(layout.verticalBar);
  // Line steps move one pixel, page steps the whole range.
  horizontalBar_->setRange(0, layout.horizontalMax);
  horizontalBar_->setPageStep(std::max(layout.horizontalMax, 1));
  horizontalBar_->setValue(0);
  verticalBar_->setRange(0, layout.verticalMax);
  verticalBar_->setPageStep(std::max(layout.verticalMax, 1));
  verticalBar_->setValue(0);
  horizontalBar_->setGeometry(0, client.height() - extent, layout.viewport.width(), extent);
  verticalBar_->setGeometry(client.width() - extent, 0, extent, layout.viewport.height());
  viewport_->setGeometry(layout.viewport);
  // Assigned after the bars are set, because their valueChanged handlers shift pictureRect_ from
  // the old layout.
  pictureRect_ = layout.pictureRect;
  if (stillView_) stillView_->setGeometry(pictureRect_);
}

void CVideoWindow::keyPressEvent(QKeyEvent* event) {
  if (!ForwardTypedChars(host_, *event)) QWidget::keyPressEvent(event);
}

void CVideoWindow::keyReleaseEvent(QKeyEvent* event) {
  // Handled on release; outside full screen, Escape goes on to Qt.
  if (event->key() == Qt::Key_Escape && fullScreen_) {
    LeaveFullScreen();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

qint64 CVideoWindow::MouseIdleMilliseconds() const { return cursor_.IdleMilliseconds(); }

void CVideoWindow::mouseMoveEvent(QMouseEvent* event) {
  if (fullScreen_) cursor_.NoteActivity();
  QWidget::mouseMoveEvent(event);
}

void CVideoWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (fullScreen_) cursor_.NoteActivity();
  if (event->button() == Qt::LeftButton) {
    ToggleZOrder();
  } else if (event->button() == Qt::RightButton) {
    ShowContextMenu(event->globalPosition().toPoint());
    // The menu has closed by now, so the next left click in full screen starts the sequence again
    // from 1.
    controlsToggle_ = 1;
  } else {
    QWidget::mouseReleaseEvent(event);
  }
}

void CVideoWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    owner_.OnWindowCommand(kCommandFullScreen);
  else
    QWidget::mouseDoubleClickEvent(event);
}

// The full-screen step belongs to this window, whereas the windowed step is shared by the process.
// Without a main window there is nothing to order against.
void CVideoWindow::ToggleZOrder() {
  QWidget* main = host_.MainWindow();
  if (!main) return;
  if (fullScreen_)
    StepFullScreenOrder(main, controlsToggle_);
  else
    StepWindowedOrder(main, this, windowedClickToggle, ShowMainWindow::kNo);
}

void CVideoWindow::ShowContextMenu(QPoint globalPos) {
  const std::unique_ptr<QMenu> menu = BuildMenu(
      VideoContextMenu(owner_.IsStillImage(), fullScreen_, owner_.EngineState(), owner_.BalanceChoice()),
      this);
  // exec() blocks and returns null when the menu is dismissed; entries without data carry no
  // command. The menu must outlive this use, as it owns the action.
  if (QAction* chosen = menu->exec(globalPos); chosen && chosen->data().isValid())
    owner_.OnWindowCommand(chosen->data().toInt());
}

QRect CVideoWindow::WorkArea() const { return WorkAreaOf(host_.MainWindow(), this); }

QSize CVideoWindow::FrameExtent() const {
  // Known once the window manager has framed the window; none before.
  const QRect frame = frameGeometry();
  const QRect inner = geometry();
  // A 656x519 frame around a 640x480 client gives 16x39; the clamp keeps the extent from going
  // negative.
  return QSize(std::max(frame.width() - inner.width(), 0), std::max(frame.height() - inner.height(), 0));
}

int CVideoWindow::ScrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

}  // namespace solvanta
