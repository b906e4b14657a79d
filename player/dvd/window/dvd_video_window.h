#pragma once
// CDvdVideoWindow: the DVD engine's top-level window ("EventWindow"). It
// shows the pictures of the DVD pipeline's video sink, goes full screen with
// the picture fitted to the screen, hides the idle cursor there, sizes itself
// to the picture (1/2, 1/1, 2/1), and hands what the user does on the video
// to the engine: the "DVDMENU" context menu's commands, Enter and the
// arrows, hover and click in picture coordinates, and close.
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>

#include "player/dvd/window/dvd_window_client.h"
#include "player/playback/video/idle_cursor.h"

class QTimer;

namespace solvanta {

class PictureMailbox;
class PictureView;
class VideoPicture;

class CDvdVideoWindow : public QWidget, public DvdWindow {
  Q_OBJECT

 public:
  CDvdVideoWindow(EngineHost& host, DvdWindowClient& client);
  ~CDvdVideoWindow() override;

  QWidget* widget() override { return this; }
  void SetVideoWindowTitle(const QString& caption) override;
  GstElement* CreateVideoSink() override;
  std::optional<QSize> PictureSize() const override;
  void ShowOnFirstPlay() override;
  void ToggleFullScreen(std::optional<QSize> nativeVideoSize) override;
  void LeaveFullScreen() override;
  bool isFullScreen() const override { return fullScreen_; }
  void SetVideoScale(int multiplier, int divisor, std::optional<QSize> nativeVideoSize) override;
  void PostGraphNotify() override;
  void TearDown() override;

  // Hides the window and ends all reporting to the client, without touching
  // the main window: the engine is letting go of the window.
  void Detach();
  // Posts message 1124 from any thread, also after the window is gone (then
  // nothing happens).
  std::function<void()> GraphNotifier() const;
  // Where the picture view sits inside the window.
  QRect VideoRect() const { return fullScreen_ ? fullScreenVideoRect_ : rect(); }
  // Milliseconds from any fixed point; tests step it by hand.
  void SetClock(std::function<qint64()> clock);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The picture's decoded and display sizes, from the newest picture.
  struct PictureSizes {
    QSize decoded;
    QSize display;
  };
  virtual std::optional<PictureSizes> CurrentPictureSizes() const;
  // Timer 1: hides the cursor after 100 s without mouse activity.
  void OnCursorTimer();
  // Shows the context menu and runs its choice.
  virtual void ShowContextMenu(QPoint globalPos);

 private:
  void TakeNewestPicture() const;
  void PlaceView();
  void ToggleWindowOrder();
  std::optional<QPoint> ToPicture(QPoint windowPoint) const;
  bool Reporting() const { return !tornDown_; }

  EngineHost& host_;
  DvdWindowClient& client_;
  std::shared_ptr<PictureMailbox> mailbox_;
  mutable std::shared_ptr<const VideoPicture> current_;
  std::unique_ptr<PictureView> view_;
  // Where the picture goes on the screen in full screen.
  QRect fullScreenVideoRect_;
  bool firstShowDone_ = false;
  bool fullScreen_ = false;
  bool tornDown_ = false;
  // In full screen: whether the next click puts the main window out of sight.
  int stayOnTopToggle_ = 1;
  QRect savedGeometry_;
  QTimer* cursorTimer_ = nullptr;
  IdleCursor cursor_;
  // Keys pressed in this window and not yet released.
  std::set<int> pressedKeys_;
};

}  // namespace solvanta
