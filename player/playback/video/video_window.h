#pragma once
// CVideoWindow: the clip engine's own top-level window ("Video Window"). It
// shows the pictures that the pipeline's video sink hands it (or a still
// image), sizes itself to the picture (1/2, 1/1, 2/1), goes full screen,
// hides the cursor when idle in full screen, offers the clip's context menus
// and runs the engine's timers. Engine-facing operations are virtual so that
// engine tests can stand in a fake.
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class QScrollBar;
class QTimer;
#include <map>
#include <memory>
#include <optional>

#include "player/playback/video/idle_cursor.h"

typedef struct _GstElement GstElement;

namespace solvanta {

class EngineHost;
class VideoWindowOwner;
class PictureMailbox;
class PictureView;
class RasterPictureView;
class VideoPicture;
struct StillLayout;

class CVideoWindow : public QWidget {
  Q_OBJECT

 public:
  // Timer ids and periods the engine starts by id.
  static constexpr int kCursorTimer = 1;          // 50000 ms, started by full screen
  static constexpr int kPositionTimer = 2;        // 1000 ms
  static constexpr int kDeferredFullScreen = 4;   // 500 ms, fires once
  // The posted graph-event message.
  static constexpr int kGraphNotify = 1037;

  // Creates the window hidden, titled "Video Window", at its initial
  // rectangle above the main window (never empty).
  CVideoWindow(EngineHost& host, VideoWindowOwner& owner);
  ~CVideoWindow() override;

  // --- picture path -------------------------------------------------------
  // A new sink element for playbin's "video-sink" (floating reference). It
  // hands every picture to this window without copying it; only the newest
  // is kept. Call once per pipeline; the sink may outlive the window.
  virtual GstElement* CreateVideoSink();
  // Display size (pixel aspect applied) of the pictures arriving, or of the
  // still image shown; nothing before the first picture.
  virtual std::optional<QSize> VideoSize() const;
  // The last picture shown, at VideoSize(), as RGB; null when there is none.
  virtual QImage CurrentPicture() const;
  // Holds and shows a decoded still image until the window is taken down.
  virtual void ShowStillImage(const QImage& image);

  // --- sizing and showing -------------------------------------------------
  // Sizes the window to the picture times multiplier / divider; false when
  // the picture size is not known yet.
  virtual bool SetVideoSize(int multiplier, int divider);
  // The graph has video: mark it shown, show, raise and focus the window.
  virtual void ShowVideo();
  virtual void EnterFullScreen();
  virtual void LeaveFullScreen();
  virtual void ToggleFullScreen();
  virtual bool IsFullScreen() const;
  // Hides the window and leaves full screen; true when it was full screen
  // (the engine carries full screen over to the next clip).
  virtual bool TakeDown();
  virtual void SetCaption(const QString& caption);

  // --- timers and events --------------------------------------------------
  virtual void StartTimer(int id, int milliseconds);
  virtual void StopTimer(int id);
  // Thread-safe: posts message 1037 to the window; OnGraphNotify runs on the
  // UI thread.
  virtual void PostGraphNotify();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Time since the last mouse activity in full screen (tests shorten it).
  virtual qint64 MouseIdleMilliseconds() const;

 private:
  // Picks up the newest picture from the streaming side.
  void TakeNewestPicture() const;
  void Relayout();
  void ApplyStillLayout(const StillLayout& layout);
  void OnTimer(int id);
  void ToggleZOrder();
  void ShowContextMenu(QPoint globalPos);
  QRect WorkArea() const;
  QSize FrameExtent() const;
  int ScrollBarExtent() const;

  EngineHost& host_;
  VideoWindowOwner& owner_;
  std::shared_ptr<PictureMailbox> mailbox_;
  // The newest picture taken from the mailbox; read by const queries.
  mutable std::shared_ptr<const VideoPicture> current_;
  QImage still_;
  QWidget* viewport_ = nullptr;
  QScrollBar* horizontalBar_ = nullptr;
  QScrollBar* verticalBar_ = nullptr;
  std::unique_ptr<PictureView> videoView_;
  std::unique_ptr<RasterPictureView> stillView_;
  QRect pictureRect_;  // still image: where it is drawn, scroll offset included
  // The scroll bars the last sizing gave the still image; full screen hides
  // them for a while.
  bool horizontalBarWanted_ = false;
  bool verticalBarWanted_ = false;
  float sizeFactor_ = 1.0f;
  bool videoShown_ = false;
  bool fullScreen_ = false;
  int controlsToggle_ = 1;
  IdleCursor cursor_;
  QRect savedGeometry_;
  std::map<int, QTimer*> timers_;
};

}  // namespace solvanta
