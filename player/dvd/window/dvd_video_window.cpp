#include "player/dvd/window/dvd_video_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "player/dvd/window/dvd_context_menu.h"
#include "player/dvd/window/picture_mapping.h"
#include "player/playback/video/context_menu.h"
#include "player/playback/video/picture_mailbox.h"
#include "player/playback/video/picture_views.h"
#include "player/playback/video/video_geometry.h"
#include "player/playback/video/video_picture.h"
#include "player/playback/video/video_sink.h"
#include "player/playback/video/window_basics.h"
#include "player/playback/video/window_placement.h"
#include "player/shell/engine_api.h"

namespace solvanta {
namespace {

// The picture is magnified up to this factor in full screen: more than any
// screen holds, so it is always fitted to the screen with its aspect ratio.
constexpr int kFullScreenScale = 10;

QEvent::Type GraphNotifyEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Which arrangement the next click outside full screen selects; one value
// for every DVD window of the process.
int windowedClickToggle = 0;

}  // namespace

namespace {

// What the engine holds. The widget may be running one of its own handlers
// (a message box's nested loop) when the engine lets go of it: it then stops
// reporting at once and is deleted from the event loop later.
class DvdWindowHandle : public DvdWindow {
 public:
  explicit DvdWindowHandle(CDvdVideoWindow* window) : window_(window), notify_(window->GraphNotifier()) {}
  ~DvdWindowHandle() override {
    CDvdVideoWindow* w = window_.data();
    if (!w) return;
    w->Detach();
    w->deleteLater();
  }

  QWidget* widget() override { return window_; }
  void SetVideoWindowTitle(const QString& caption) override {
    if (CDvdVideoWindow* w = window_.data()) w->SetVideoWindowTitle(caption);
  }
  GstElement* CreateVideoSink() override {
    CDvdVideoWindow* w = window_.data();
    return w ? w->CreateVideoSink() : nullptr;
  }
  std::optional<QSize> PictureSize() const override {
    const CDvdVideoWindow* w = window_.data();
    return w ? w->PictureSize() : std::nullopt;
  }
  void ShowOnFirstPlay() override {
    if (CDvdVideoWindow* w = window_.data()) w->ShowOnFirstPlay();
  }
  void ToggleFullScreen(std::optional<QSize> nativeVideoSize) override {
    if (CDvdVideoWindow* w = window_.data()) w->ToggleFullScreen(nativeVideoSize);
  }
  void LeaveFullScreen() override {
    if (CDvdVideoWindow* w = window_.data()) w->LeaveFullScreen();
  }
  bool isFullScreen() const override {
    const CDvdVideoWindow* w = window_.data();
    return w && w->isFullScreen();
  }
  void SetVideoScale(int multiplier, int divisor, std::optional<QSize> nativeVideoSize) override {
    if (CDvdVideoWindow* w = window_.data()) w->SetVideoScale(multiplier, divisor, nativeVideoSize);
  }
  // Any thread: never looks at the widget, which the UI thread may delete.
  void PostGraphNotify() override { notify_(); }
  void TearDown() override {
    if (CDvdVideoWindow* w = window_.data()) w->TearDown();
  }

 private:
  QPointer<CDvdVideoWindow> window_;
  const std::function<void()> notify_;
};

}  // namespace

std::unique_ptr<DvdWindow> CreateDvdVideoWindow(EngineHost& host, DvdWindowClient& client) {
  return std::make_unique<DvdWindowHandle>(new CDvdVideoWindow(host, client));
}

CDvdVideoWindow::CDvdVideoWindow(EngineHost& host, DvdWindowClient& client)
    : QWidget(nullptr, Qt::Window),
      host_(host),
      client_(client),
      mailbox_(std::make_shared<PictureMailbox>(this)),
      cursor_(this) {
  setObjectName(QStringLiteral("EventWindow"));
  ApplyVideoWindowLook(this);

  cursorTimer_ = new QTimer(this);
  connect(cursorTimer_, &QTimer::timeout, this, &CDvdVideoWindow::OnCursorTimer);

  // The program's icon, as the main window carries it.
  if (const QWidget* mainWindow = host_.MainWindow()) setWindowIcon(mainWindow->windowIcon());
  const QRect main = host_.MainWindow() ? host_.MainWindow()->frameGeometry() : QRect();
  setGeometry(InitialWindowRect(WorkAreaOf(host_.MainWindow(), this), main));
}

CDvdVideoWindow::~CDvdVideoWindow() {
  // No picture or event may reach the window once it goes.
  mailbox_->Detach();
}

void CDvdVideoWindow::SetVideoWindowTitle(const QString& caption) { setWindowTitle(caption); }

GstElement* CDvdVideoWindow::CreateVideoSink() {
  if (!view_) {
    view_ = CreatePictureView(this);
    // Mouse messages belong to the window, in its own coordinates.
    view_->widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_->widget()->setGeometry(VideoRect());
    view_->widget()->show();
  }
  return CreatePictureSink(mailbox_);
}

void CDvdVideoWindow::TakeNewestPicture() const {
  if (auto picture = mailbox_->Take()) {
    current_ = std::move(picture);
    if (view_) view_->SetPicture(current_);
  }
}

std::optional<CDvdVideoWindow::PictureSizes> CDvdVideoWindow::CurrentPictureSizes() const {
  TakeNewestPicture();
  if (!current_) return std::nullopt;
  return PictureSizes{current_->decodedSize(), current_->displaySize()};
}

std::optional<QSize> CDvdVideoWindow::PictureSize() const {
  const std::optional<PictureSizes> sizes = CurrentPictureSizes();
  if (!sizes) return std::nullopt;
  return sizes->decoded;
}

void CDvdVideoWindow::ShowOnFirstPlay() {
  if (firstShowDone_ || tornDown_) return;
  firstShowDone_ = true;
  if (fullScreen_)
    showFullScreen();
  else
    show();
  raise();
  activateWindow();
  setFocus();
  update();
}

void CDvdVideoWindow::ToggleFullScreen(std::optional<QSize> nativeVideoSize) {
  if (fullScreen_) {
    LeaveFullScreen();
    return;
  }
  savedGeometry_ = geometry();
  fullScreen_ = true;
  stayOnTopToggle_ = 1;
  const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect screenRect = target ? target->geometry() : geometry();
  if (isVisible())
    showFullScreen();
  else
    setWindowState(windowState() | Qt::WindowFullScreen);
  // Without a window manager the full-screen state alone moves nothing.
  setGeometry(screenRect);
  // No size (or an empty one) leaves the picture filling the screen.
  const std::optional<QRect> placement =
      nativeVideoSize ? FullScreenPlacement(screenRect.size(), *nativeVideoSize, kFullScreenScale) : std::nullopt;
  fullScreenVideoRect_ = placement ? *placement : QRect(QPoint(0, 0), screenRect.size());
  PlaceView();
  cursor_.NoteActivity();
  cursorTimer_->start(kCursorTimerPeriodMs);
}

void CDvdVideoWindow::LeaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  setWindowState(windowState() & ~Qt::WindowFullScreen);
  setGeometry(savedGeometry_);
  PlaceView();
  cursorTimer_->stop();
  cursor_.Show();
  // The main window comes back into sight with the z-order the clicks gave it.
  if (QWidget* main = host_.MainWindow()) main->show();
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

void CDvdVideoWindow::SetVideoScale(int multiplier, int divisor, std::optional<QSize> nativeVideoSize) {
  LeaveFullScreen();
  if (!nativeVideoSize) return;
  // resize() sets the inside; the window manager adds the frame around it.
  if (const std::optional<QSize> scaled = ScaledSize(*nativeVideoSize, multiplier, divisor)) {
    resize(*scaled);
    PlaceView();
  }
}

void CDvdVideoWindow::PostGraphNotify() { mailbox_->Post(GraphNotifyEventType()); }

std::function<void()> CDvdVideoWindow::GraphNotifier() const {
  return [mailbox = mailbox_] { mailbox->Post(GraphNotifyEventType()); };
}

void CDvdVideoWindow::TearDown() {
  tornDown_ = true;
  hide();
  if (view_) view_->widget()->hide();
  if (fullScreen_) {
    LeaveFullScreen();
    hide();
  }
  cursorTimer_->stop();
  mailbox_->Detach();
  if (QWidget* main = host_.MainWindow()) main->update();
}

void CDvdVideoWindow::Detach() {
  tornDown_ = true;
  hide();
  cursorTimer_->stop();
  mailbox_->Detach();
}

void CDvdVideoWindow::SetClock(std::function<qint64()> clock) { cursor_.SetClock(std::move(clock)); }

void CDvdVideoWindow::PlaceView() {
  if (view_) view_->widget()->setGeometry(VideoRect());
}

bool CDvdVideoWindow::event(QEvent* event) {
  if (event->type() == GraphNotifyEventType()) {
    if (Reporting()) client_.OnGraphNotify();
    return true;
  }
  if (event->type() == PictureMailbox::WakeEventType()) {
    TakeNewestPicture();
    return true;
  }
  return QWidget::event(event);
}

void CDvdVideoWindow::closeEvent(QCloseEvent* event) {
  // The engine closes the disc through the main window, which takes the
  // window down.
  event->ignore();
  if (Reporting()) client_.OnCloseRequested();
}

void CDvdVideoWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceView();
}

void CDvdVideoWindow::keyPressEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat()) pressedKeys_.insert(event->key());
  if (!ForwardTypedChars(host_, *event)) QWidget::keyPressEvent(event);
}

void CDvdVideoWindow::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats its release too; the navigator wants one per press.
  if (event->isAutoRepeat()) return;
  // A release whose press went elsewhere (Enter or Escape that closed the
  // context menu) is not the user's key for the disc.
  if (pressedKeys_.erase(event->key()) == 0) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  std::optional<DvdNavigationKey> key;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = DvdNavigationKey::Activate;
      break;
    case Qt::Key_Left:
      key = DvdNavigationKey::Left;
      break;
    case Qt::Key_Up:
      key = DvdNavigationKey::Up;
      break;
    case Qt::Key_Right:
      key = DvdNavigationKey::Right;
      break;
    case Qt::Key_Down:
      key = DvdNavigationKey::Down;
      break;
    case Qt::Key_Escape:
      LeaveFullScreen();
      return;
    default:
      QWidget::keyReleaseEvent(event);
      return;
  }
  if (Reporting()) client_.OnNavigationKey(*key);
}

void CDvdVideoWindow::focusOutEvent(QFocusEvent* event) {
  pressedKeys_.clear();
  QWidget::focusOutEvent(event);
}

std::optional<QPoint> CDvdVideoWindow::ToPicture(QPoint windowPoint) const {
  const std::optional<PictureSizes> sizes = CurrentPictureSizes();
  if (!sizes) return std::nullopt;
  return WindowToPicture(windowPoint, VideoRect(), sizes->display, sizes->decoded);
}

void CDvdVideoWindow::mouseMoveEvent(QMouseEvent* event) {
  if (fullScreen_) cursor_.NoteActivity();
  if (!Reporting()) return;
  if (const std::optional<QPoint> point = ToPicture(event->position().toPoint())) client_.SelectAtPosition(*point);
}

void CDvdVideoWindow::mousePressEvent(QMouseEvent* event) {
  if (fullScreen_) cursor_.NoteActivity();
  QWidget::mousePressEvent(event);
}

void CDvdVideoWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (fullScreen_) cursor_.NoteActivity();
  if (!Reporting()) return;
  if (event->button() == Qt::LeftButton) {
    const QPointer<CDvdVideoWindow> self = this;
    if (const std::optional<QPoint> point = ToPicture(event->position().toPoint()))
      client_.ActivateAtPosition(*point);
    // The activation may have closed the disc, even deleted the window.
    if (self && Reporting()) ToggleWindowOrder();
  } else if (event->button() == Qt::RightButton) {
    ShowContextMenu(event->globalPosition().toPoint());
  }
}

void CDvdVideoWindow::ShowContextMenu(QPoint globalPos) {
  std::unique_ptr<QMenu> menu = BuildMenu(DvdContextMenu(client_.MenuSnapshot(), fullScreen_), this);
  menu->setObjectName(QStringLiteral("DVDMENU"));
  // Items of the pop-ups count as well as those of the menu itself.
  std::optional<int> chosen;
  for (QAction* action : menu->findChildren<QAction*>()) {
    if (!action->data().isValid()) continue;
    connect(action, &QAction::triggered, menu.get(), [&chosen, action] { chosen = action->data().toInt(); });
  }
  // The menu runs its own event loop, in which the engine may let go of the
  // window; its deletion then takes the menu (a child) with it.
  const QPointer<CDvdVideoWindow> self = this;
  menu->exec(globalPos);
  if (!self) {
    (void)menu.release();
    return;
  }
  if (chosen && Reporting()) client_.OnWindowCommand(*chosen);
}

void CDvdVideoWindow::OnCursorTimer() {
  if (fullScreen_) cursor_.HideIfIdle(cursor_.IdleMilliseconds());
}

void CDvdVideoWindow::ToggleWindowOrder() {
  QWidget* main = host_.MainWindow();
  if (!main) return;
  if (fullScreen_)
    StepFullScreenOrder(main, stayOnTopToggle_);
  else
    StepWindowedOrder(main, this, windowedClickToggle, ShowMainWindow::kYes);
}

}  // namespace solvanta
