#pragma once
// The seam between the main window and the playback engines. The main window
// owns at most one engine at a time and talks to it only through these
// interfaces; an engine reaches back only through EngineHost. Tests drive
// either side through fakes of the other.
#include <QString>
#include <QtGlobal>
#include <memory>

#include "player/shell/player_settings.h"

class QWidget;

namespace solvanta {

// What an engine may ask of the main window that owns it.
class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // Posts a command number to the main window (40001 About, 40008 Next,
  // 40009 Previous, 40047 Close).
  virtual void PostCommand(int command) = 0;
  // Posts the status refresh (message 1027).
  virtual void PostUpdateStatus() = 0;
  // The settings at the time of the call (rates, skip seconds).
  virtual const PlayerSettings& Settings() const = 0;
  // The main window itself: placement of the video window, z-order changes.
  virtual QWidget* MainWindow() = 0;
  // A character typed into an engine's window goes through the main window's
  // character handler, so letters act the same wherever they are typed.
  virtual void HandleChar(QChar ch) = 0;
  // The disc refused an operation: the status display shows "PROHIBITED"
  // for a few seconds. Engines that never refuse never call it.
  virtual void OnOperationProhibited() {}
};

// The clip engine's operations as the main window calls them. Times are in
// 100 ns units; volume levels in hundredths of a decibel.
class ClipEngine {
 public:
  enum State : int { kStopped = 0, kPaused = 1, kPlaying = 2, kClosed = 3, kScanning = 4 };

  virtual ~ClipEngine() = default;

  // Opens `path` (kept in its own case) and starts playing; false when the
  // clip cannot be played (the engine has told the user why and is closed).
  virtual bool Open(const QString& path) = 0;
  virtual void Close() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  // rate > 0 forward, rate < 0 backward; false when refused.
  virtual bool FastForward(float rate) = 0;
  virtual bool FastBackward(float rate) = 0;
  virtual void Step(int frames) = 0;
  virtual void Skip(int seconds) = 0;
  virtual void SeekTo(qint64 position) = 0;
  // fraction 0.0..1.0 of the volume trackbar.
  virtual void SetVolume(double fraction) = 0;
  virtual void VolumeUp() = 0;
  virtual void VolumeDown() = 0;
  virtual void ToggleMute() = 0;
  // -1 left, 0 stereo, 1 right.
  virtual void SetChannel(int channel) = 0;
  virtual void ToggleRepeat() = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void SetVideoSize(int multiplier, int divider) = 0;
  // The video window's key-up handling (Escape leaves full screen).
  virtual void HandleKeyUp(int qtKey) = 0;
  // Captures the current picture to the capture file; false on failure.
  virtual bool Capture() = 0;
  virtual void OpenCapture() = 0;

  // What the status display and the menus read.
  virtual int state() const = 0;
  virtual QString path() const = 0;
  virtual bool isStillImage() const = 0;
  virtual bool isAudioOnly() const = 0;
  virtual bool isFullScreen() const = 0;
  virtual qint64 position() const = 0;
  virtual qint64 stopPosition() const = 0;
  // Picture size of a still image or video, 0 x 0 when unknown.
  virtual int videoWidth() const = 0;
  virtual int videoHeight() const = 0;
};

// The DVD engine's operations as the main window calls them. Rates are
// multiples of normal speed; volume levels in hundredths of a decibel.
class DvdEngine {
 public:
  // The navigator's player state: 0 no graph, 1 paused, 2 stopped, 3 stopped
  // after a reset, 4 playing, 5 frame step, 6 still, 7 scanning.
  virtual ~DvdEngine() = default;

  // Builds the navigator for the disc whose VIDEO_TS.IFO (or its folder) is
  // `path` and creates its video window; false when the disc cannot be
  // played (the engine has told the user why).
  virtual bool Open(const QString& path) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void ScanForward(double rate) = 0;
  virtual void ScanBackward(double rate) = 0;
  virtual void NextChapter() = 0;
  virtual void PreviousChapter() = 0;
  virtual void RootMenu() = 0;
  virtual void TitleMenu() = 0;
  virtual void StepForward() = 0;
  // Switches closed captions to the opposite of the engine's flag; false
  // when the decoder refused. The engine's flag is the only one: its video
  // window's menu shows it too.
  virtual bool ToggleClosedCaptions() = 0;
  virtual bool ClosedCaptions() const = 0;
  virtual void ShowSubpictureStream(int stream) = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void SetVideoSize(int multiplier, int divider) = 0;
  virtual void SaveBookmark() = 0;
  virtual void RestoreBookmark() = 0;
  virtual void PlayAtTime(int hours, int minutes, int seconds, int frames) = 0;
  virtual void Skip(int seconds) = 0;
  virtual void ToggleMute() = 0;
  virtual void VolumeUp() = 0;
  virtual void VolumeDown() = 0;
  // fraction 0.0..1.0 of the volume trackbar.
  virtual void SetVolume(double fraction) = 0;
  virtual void SetChannel(int channel) = 0;
  virtual void OverlayBrightness() = 0;
  // The small dialogs and information views, by their command numbers
  // (40012, 40013, 40014, 40017, 40024, 40025, 40026, 40030..40033, 40035).
  virtual void RunDialog(int command) = 0;
  // Enter, Escape and the arrow keys released in the main window.
  virtual void HandleKeyUp(int qtKey) = 0;

  // What the status display reads.
  virtual int playerState() const = 0;
  virtual QString path() const = 0;
  virtual int title() const = 0;
  virtual int chapter() const = 0;
  // The current time as hours, minutes, seconds; total and current position
  // in whole seconds.
  virtual int hours() const = 0;
  virtual int minutes() const = 0;
  virtual int seconds() const = 0;
  virtual qint64 totalSeconds() const = 0;
  virtual qint64 currentSeconds() const = 0;
};

// Makes engines for the main window; tests hand it fakes.
class EngineFactory {
 public:
  virtual ~EngineFactory() = default;
  // `fullScreen` is the engine's full-screen preference on creation.
  virtual std::unique_ptr<ClipEngine> CreateClipEngine(EngineHost& host, bool fullScreen) = 0;
  // Null while the player has no DVD engine.
  virtual std::unique_ptr<DvdEngine> CreateDvdEngine(EngineHost&) { return nullptr; }
};

}  // namespace solvanta
