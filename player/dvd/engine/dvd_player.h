#pragma once
// CDvdPlayer: plays one DVD. It owns the navigator (shared with the source's
// task through a lock), the playback pipeline, the DVD video window, the
// bookmark keeper and the dialogs; it turns the navigator's events into its
// own state on the user-interface thread and the player's commands into
// navigator and pipeline calls.
#include <QString>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <functional>
#include <memory>
#include <string>

#include "player/dvd/bookmark/bookmark_keeper.h"
#include "player/dvd/dialogs/dialog_runner.h"
#include "player/dvd/engine/dvd_events.h"
#include "player/dvd/engine/dvd_graph.h"
#include "player/dvd/engine/dvd_messages.h"
#include "player/dvd/engine/locked_navigator.h"
#include "player/dvd/engine/render_status.h"
#include "player/dvd/info/disc_info.h"
#include "player/dvd/source/pack_reader.h"
#include "player/dvd/window/dvd_window_client.h"
#include "player/shell/engine_api.h"

namespace solvanta {

class CDvdPlayer final : public DvdEngine, public DvdWindowClient, public DvdDialogHost {
 public:
  // PlayerState values.
  enum State : int {
    kNoGraph = 0,
    kPaused = 1,
    kStopped = 2,
    kStoppedAfterDirectory = 3,
    kPlaying = 4,
    kStepping = 5,
    kScanning = 7,
  };
  static constexpr int kSilent = -10000;
  static constexpr int kVolumeStep = 500;

  // What the engine is built from; tests hand in fakes.
  struct Parts {
    std::function<std::unique_ptr<dvd::Navigator>(const std::string& path, std::string* error)> openNavigator;
    // The pipeline around `reader` with `videoSink` (a floating reference);
    // null with `error` set when it cannot be built, `decoderMissing` when
    // the reason is that the video decoder is not there.
    std::function<std::unique_ptr<dvd::DvdGraph>(std::unique_ptr<dvd::PackReader> reader, GstElement* videoSink,
                                                 std::string* error, bool* decoderMissing)>
        makeGraph;
    std::function<std::unique_ptr<DvdWindow>(EngineHost&, DvdWindowClient&)> makeWindow;
    // Whether an audio format can be decoded; null: all can.
    bool (*hasAudioDecoder)(dvd::AudioFormat) = nullptr;
    // The disc's information for the views; may answer null.
    std::function<std::unique_ptr<dvd::DiscInfo>(const std::string& path)> openDiscInfo;
    std::string bookmarkPath;
    std::function<std::unique_ptr<DvdDialogAsker>()> makeAsker;
    dvd::DvdMessages* messages = nullptr;
    // Monotonic milliseconds for the time event's pace.
    std::function<int64_t()> nowMs;
  };

  CDvdPlayer(EngineHost& host, Parts parts);
  ~CDvdPlayer() override;
  CDvdPlayer(const CDvdPlayer&) = delete;
  CDvdPlayer& operator=(const CDvdPlayer&) = delete;

  // DvdEngine
  bool Open(const QString& path) override;
  void Play() override { PlayDvd(); }
  void Pause() override { PauseDvd(); }
  void Stop() override { StopDvd(); }
  void ScanForward(double rate) override;
  void ScanBackward(double rate) override;
  void NextChapter() override;
  void PreviousChapter() override;
  void RootMenu() override { ShowMenu(dvd::Menu::Root); }
  void TitleMenu() override { ShowMenu(dvd::Menu::Title); }
  void StepForward() override;
  bool ToggleClosedCaptions() override;
  bool ClosedCaptions() const override { return closedCaptions_; }
  void ShowSubpictureStream(int stream) override;
  void ToggleFullScreen() override;
  void SetVideoSize(int multiplier, int divider) override;
  void SaveBookmark() override;
  void RestoreBookmark() override;
  void PlayAtTime(int hours, int minutes, int seconds, int frames) override;
  void Skip(int seconds) override;
  void ToggleMute() override;
  void VolumeUp() override;
  void VolumeDown() override;
  void SetVolume(double fraction) override;
  void SetChannel(int channel) override;
  void OverlayBrightness() override;
  void RunDialog(int command) override;
  void HandleKeyUp(int qtKey) override;
  int playerState() const override { return state_; }
  QString path() const override { return path_; }
  int title() const override { return title_; }
  int chapter() const override { return chapter_; }
  int hours() const override { return time_.hours; }
  int minutes() const override { return time_.minutes; }
  int seconds() const override { return time_.seconds; }
  qint64 totalSeconds() const override { return GetTitleLengthSeconds(); }
  qint64 currentSeconds() const override { return GetCurrentTimeSeconds(); }

  // DvdWindowClient
  void OnWindowCommand(int command) override;
  void OnNavigationKey(DvdNavigationKey key) override;
  void SelectAtPosition(QPoint picturePoint) override;
  void ActivateAtPosition(QPoint picturePoint) override;
  void OnCloseRequested() override;
  void OnGraphNotify() override;
  DvdMenuSnapshot MenuSnapshot() const override;

  // DvdDialogHost
  int PlayerState() const override { return state_; }
  QWidget* DialogOwner() override;
  std::optional<DvdTimeCode> ShownTime() const override;
  void ShowMessage(const QString& text, const QString& caption) override;
  void OperationProhibited() override { host_.OnOperationProhibited(); }
  void PlayChapterInTitle(int title, int chapter) override;
  bool SetAudioMix(const std::vector<std::vector<float>>& matrix) override;

  // The operations behind the commands; false when refused or failed.
  bool PlayDvd();
  bool PauseDvd();
  bool StopDvd();
  bool ShowMenu(dvd::Menu menu);
  bool PlayTitle(int title);
  bool PlayChapter(int chapter);
  bool HideSubpictures();
  void ShowAudioFilterPages();
  // Stops, then points the navigator at the disc at `path`; false (nothing
  // changed) when no disc can be read there.
  bool SetDirectory(const QString& path);
  qint64 GetCurrentTimeSeconds() const { return time_.TotalSeconds(); }
  qint64 GetTitleLengthSeconds() const;
  // The level in hundredths of a decibel for a volume trackbar fraction.
  static int VolumeLevelForFraction(double fraction);

  // Events from the navigator and the pipeline; tests post their own.
  dvd::DvdEventQueue& events() { return events_; }
  bool inMenu() const { return inMenu_; }
  bool still() const { return still_; }
  bool subpicturesShown() const { return subpicturesShown_; }
  int savedVolume() const { return savedVolume_; }
  int audioChannel() const { return audioChannel_; }

 private:
  bool SetClosedCaptions(bool on);
  bool BuildGraph(const std::string& path);
  void CreateVideoWindow();
  void HandleEvent(const dvd::DvdEvent& event);
  void StopAfterError();
  // False for a title the parental level chosen in its dialog forbids.
  bool TitleAllowed(int title) const;
  // Reports a refusal to the main window; true when the call worked.
  bool Done(dvd::NavStatus status);
  // A jump the user asked for worked: a still waiting for the user ends.
  void AfterJump();
  void RepaintMain();
  void SetState(int state);
  // Milliseconds of playback: a monotonic clock that stands while the
  // pipeline is paused or stopped. Any thread.
  int64_t ClockMs() const;
  // The chapter events report the chapter on screen; true while the
  // navigator still reads in that chapter's title.
  bool ShownChapterIsReadChapter() const;
  std::optional<QSize> NativeVideoSize() const;
  // Shows a message; false when the engine was deleted while it was up.
  bool Message(const QString& text, const QString& caption, bool ownedByWindow,
               dvd::DvdMessages::Icon icon = dvd::DvdMessages::Icon::None);
  bool Ask(const QString& text, const QString& caption, bool ownedByWindow, bool* answer);
  void Teardown();

  EngineHost& host_;
  Parts parts_;
  QString path_;
  int state_ = kNoGraph;
  bool inMenu_ = false;
  bool still_ = false;
  bool subpicturesShown_ = true;
  bool closedCaptions_ = false;
  int savedVolume_ = 0;
  int audioChannel_ = 0;
  int title_ = 0;
  int chapter_ = 0;
  dvd::Hmsf time_;
  bool handlingEvents_ = false;
  // The length of the title shown, kept while the navigator reads on.
  mutable int lengthTitle_ = 0;
  mutable qint64 lengthSeconds_ = 0;

  dvd::DvdEventQueue events_;
  std::unique_ptr<dvd::LockedNavigator> navigator_;
  std::unique_ptr<dvd::NavEventTranslator> translator_;
  std::unique_ptr<dvd::DvdGraph> graph_;
  // The graph as the source's task sees it (for the presentation delay).
  std::atomic<dvd::DvdGraph*> graphForTask_{nullptr};
  mutable std::mutex clockLock_;
  int64_t pausedAtMs_ = -1;
  int64_t pausedForMs_ = 0;
  // Wakes the event loop when the next event's picture is due.
  QTimer dueTimer_;
  std::unique_ptr<DvdWindow> window_;
  std::unique_ptr<dvd::DiscInfo> info_;
  std::unique_ptr<dvd::BookmarkKeeper> bookmarks_;
  std::unique_ptr<CDvdDialogRunner> dialogs_;
  // Cleared by the destructor: code that ran a nested event loop (a message
  // box) sees that the engine is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace solvanta
