#pragma once
// The seam between the DVD engine and its video window ("EventWindow").
// The window turns what the user does on the video (context menu, keys,
// mouse, close) into calls on a DvdWindowClient, which the engine
// implements; the engine drives the window through DvdWindow. Both run on
// the UI thread only, except DvdWindow::PostGraphNotify. Tests stand in a
// fake on either side.
#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
typedef struct _GstElement GstElement;

namespace solvanta {

class EngineHost;

// The language of one audio or subpicture stream, as the disc gives it.
struct DvdStreamLanguage {
  // ISO 639 two-letter code from the stream's entry; empty when the disc
  // gives none. Named through QLocale.
  QString code;
  // Windows language identifier from the stream's attributes (0 when
  // unknown): the fallback name through LanguageNameTable.
  int attributeLanguage = 0;
};

// What the "DVDMENU" context menu shows, read from the engine when the menu
// opens. A list shorter than the disc's stream count means the navigator
// stopped answering part way: the menu lists what it has.
struct DvdMenuSnapshot {
  int playerState = 0;  // 0 no graph, 1 paused, 2 stopped, 3 stopped after reset, 4 playing, 5 step, 7 scanning
  bool closedCaptions = false;

  std::vector<DvdStreamLanguage> subpictures;
  int currentSubpicture = -1;  // -1 when none
  bool subpicturesDisabled = false;

  std::vector<DvdStreamLanguage> audio;
  int currentAudio = -1;

  int titleCount = 0;    // titles on the disc
  int chapterCount = 0;  // chapters of the current title
  int currentTitle = 0;  // 0 outside titles
  int currentChapter = 0;
};

// Relative button selection and activation keys, released in the window.
enum class DvdNavigationKey { Activate, Left, Up, Right, Down };

// What the window asks of the engine. Picture coordinates are in the
// decoded picture's own pixels (720 x 576 or 720 x 480 and the like),
// whatever size the window shows it at.
class DvdWindowClient {
 public:
  virtual ~DvdWindowClient() = default;

  // A command number chosen in the context menu (40003 Play ... 40047 Close
  // included as the menu offers it, 45100+ streams, 45301.. titles, 45401..
  // chapters). The engine's dispatch folds the title and chapter ranges and
  // runs the operation; full screen (40016) and video scale (40036, 40037,
  // 40039) come back to the window as ToggleFullScreen / SetVideoScale.
  virtual void OnWindowCommand(int command) = 0;
  // Enter and the arrow keys released in the window (Escape is the window's).
  virtual void OnNavigationKey(DvdNavigationKey key) = 0;
  // Mouse over the video: select the button under the point.
  virtual void SelectAtPosition(QPoint picturePoint) = 0;
  // Left button released on the video: activate the button under the point.
  virtual void ActivateAtPosition(QPoint picturePoint) = 0;
  // The user closed the window: the engine posts 40047 to the main window.
  virtual void OnCloseRequested() = 0;
  // Message 1124 arrived on the UI thread: navigator events are waiting.
  virtual void OnGraphNotify() = 0;
  // The state the context menu is built from.
  virtual DvdMenuSnapshot MenuSnapshot() const = 0;
};

// The DVD video window as the engine drives it.
class DvdWindow {
 public:
  // The posted "navigator events are waiting" message.
  static constexpr int kGraphNotify = 1124;
  // Cursor hiding in full screen: timer 1 ticks every 50 s and hides the
  // cursor after 100 s without mouse activity.
  static constexpr int kCursorTimer = 1;
  static constexpr int kCursorTimerPeriodMs = 50000;
  static constexpr int kCursorIdleMs = 100000;

  virtual ~DvdWindow() = default;

  // The top-level widget (owner of the engine's message boxes).
  virtual QWidget* widget() = 0;
  // The caption; "Video Window" until the engine sets one.
  virtual void SetVideoWindowTitle(const QString& caption) = 0;
  // A new app sink "Video Renderer" (floating reference) whose pictures this
  // window shows; the sink may outlive the window.
  virtual GstElement* CreateVideoSink() = 0;
  // Decoded size of the newest picture shown; nothing before the first.
  virtual std::optional<QSize> PictureSize() const = 0;
  // The first call shows, raises and updates the window; later calls do
  // nothing (the engine calls it on every Play).
  virtual void ShowOnFirstPlay() = 0;
  // Enters full screen, or leaves it when in it. `nativeVideoSize` is the
  // decoded picture size; without one the window fills the screen and the
  // picture keeps its windowed placement rules.
  virtual void ToggleFullScreen(std::optional<QSize> nativeVideoSize) = 0;
  virtual void LeaveFullScreen() = 0;
  virtual bool isFullScreen() const = 0;
  // Leaves full screen, then sizes the window to nativeVideoSize x
  // multiplier / divisor plus the frame; nothing without a size.
  virtual void SetVideoScale(int multiplier, int divisor, std::optional<QSize> nativeVideoSize) = 0;
  // Any thread: posts message 1124; the client's OnGraphNotify runs on the
  // UI thread.
  virtual void PostGraphNotify() = 0;
  // Hides the window and leaves full screen, shows the main window again and
  // repaints it; after this the window reports nothing more to the client.
  virtual void TearDown() = 0;
};

// Creates the window hidden, titled "Video Window", at its initial rectangle
// above the main window (never empty).
std::unique_ptr<DvdWindow> CreateDvdVideoWindow(EngineHost& host, DvdWindowClient& client);

}  // namespace solvanta
