/*
 * Stands in for the clip and DVD engines and for the factory that creates them, so the main window
 * can be tested without playing media. A test sets up nextClip or nextDvd, lets the window open a
 * path, then reads the call log through the factory's clip or dvd pointer. Commands append to the
 * log in call order, and status getters return plain fields the test may change at any time. The
 * window owns the engines once they are created, so the factory's pointers are good only until the
 * window deletes them.
 */
#pragma once
// Engines for the main window's tests: they record what the window asks of
// them and answer the status questions from plain fields.
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "player/shell/engine_api.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace solvanta::testing {

// Only Open and Close change stateValue. Play, Pause and Stop are merely logged, so a test that
// wants another state shown must set the field itself.
class FakeClipEngine : public ClipEngine {
 public:
  // Every call as "Name" or "Name(argument)".
  QStringList calls;
  // Set to false before the window opens a path to play out a failed opening.
  bool openResult = true;
  int stateValue = kClosed;
  QString pathValue;
  bool still = false;
  bool fullScreen = false;
  qint64 positionValue = 0;
  qint64 stopValue = 0;
  int width = 0;
  int height = 0;
  // Runs inside Open, as a message box's event loop would.
  std::function<void()> duringOpen;
  // Cleared when the engine is deleted.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // A test that copied the shared pointer beforehand can still read the flag after the engine is
  // gone.
  ~FakeClipEngine() override { *alive = false; }

  bool Open(const QString& p) override {
    calls << "Open(" + p + ")";
    // Runs after the call is logged but before path and state are set, so code run from here still
    // sees the engine as it was before the opening. A failed opening leaves both fields unchanged
    // too.
    if (duringOpen) duringOpen();
    if (!openResult) return false;
    pathValue = p;
    stateValue = kPlaying;
    return true;
  }
  void Close() override {
    // pathValue is kept; only the state goes back to closed.
    calls << "Close";
    stateValue = kClosed;
  }
  void Play() override { calls << "Play"; }
  void Pause() override { calls << "Pause"; }
  void Stop() override { calls << "Stop"; }
  bool FastForward(float rate) override {
    // The default number format drops trailing zeros, so 3.0f is logged as "FastForward(3)" and
    // 0.25f as "FastForward(0.25)". Expected strings in tests must be written that way.
    calls << QStringLiteral("FastForward(%1)").arg(static_cast<double>(rate));
    return true;
  }
  bool FastBackward(float rate) override {
    calls << QStringLiteral("FastBackward(%1)").arg(static_cast<double>(rate));
    return true;
  }
  void Step(int frames) override { calls << QStringLiteral("Step(%1)").arg(frames); }
  void Skip(int seconds) override { calls << QStringLiteral("Skip(%1)").arg(seconds); }
  void SeekTo(qint64 position) override { calls << QStringLiteral("SeekTo(%1)").arg(position); }
  void SetVolume(double fraction) override { calls << QStringLiteral("SetVolume(%1)").arg(fraction); }
  void VolumeUp() override { calls << "VolumeUp"; }
  void VolumeDown() override { calls << "VolumeDown"; }
  void ToggleMute() override { calls << "ToggleMute"; }
  void SetChannel(int channel) override { calls << QStringLiteral("SetChannel(%1)").arg(channel); }
  void ToggleRepeat() override { calls << "ToggleRepeat"; }
  void ToggleFullScreen() override { calls << "ToggleFullScreen"; }
  void SetVideoSize(int m, int d) override { calls << QStringLiteral("SetVideoSize(%1,%2)").arg(m).arg(d); }
  void HandleKeyUp(int key) override { calls << QStringLiteral("KeyUp(%1)").arg(key); }
  bool Capture() override {
    calls << "Capture";
    return true;
  }
  void OpenCapture() override { calls << "OpenCapture"; }

  int state() const override { return stateValue; }
  QString path() const override { return pathValue; }
  bool isStillImage() const override { return still; }
  bool isAudioOnly() const override { return false; }
  bool isFullScreen() const override { return fullScreen; }
  qint64 position() const override { return positionValue; }
  qint64 stopPosition() const override { return stopValue; }
  int videoWidth() const override { return width; }
  int videoHeight() const override { return height; }
};

// Unlike the clip fake, Open leaves the state alone: it starts at 4, which the status line shows
// as PLAY, until a test changes it. The counters h, m and s are separate from current, so the time
// text and the trackbar are set independently.
class FakeDvdEngine : public DvdEngine {
 public:
  QStringList calls;
  bool openResult = true;
  bool captionsAccepted = true;
  bool captions = false;
  int state = 4;
  QString pathValue;
  int titleValue = 1;
  int chapterValue = 1;
  int h = 0, m = 0, s = 0;
  qint64 total = 0;
  qint64 current = 0;

  bool Open(const QString& p) override {
    calls << "Open(" + p + ")";
    // The path is kept even when openResult makes the opening fail.
    pathValue = p;
    return openResult;
  }
  void Play() override { calls << "Play"; }
  void Pause() override { calls << "Pause"; }
  void Stop() override { calls << "Stop"; }
  void ScanForward(double rate) override { calls << QStringLiteral("ScanForward(%1)").arg(rate); }
  void ScanBackward(double rate) override { calls << QStringLiteral("ScanBackward(%1)").arg(rate); }
  void NextChapter() override { calls << "NextChapter"; }
  void PreviousChapter() override { calls << "PreviousChapter"; }
  void RootMenu() override { calls << "RootMenu"; }
  void TitleMenu() override { calls << "TitleMenu"; }
  void StepForward() override { calls << "StepForward"; }
  bool ToggleClosedCaptions() override {
    calls << "ToggleClosedCaptions";
    // The flag turns over only when the request is accepted, but the call is logged either way.
    // Tests may also write captions directly, as if it had been switched elsewhere.
    if (captionsAccepted) captions = !captions;
    return captionsAccepted;
  }
  bool ClosedCaptions() const override { return captions; }
  void ShowSubpictureStream(int i) override { calls << QStringLiteral("ShowSubpictureStream(%1)").arg(i); }
  void ToggleFullScreen() override { calls << "ToggleFullScreen"; }
  void SetVideoSize(int mul, int div) override { calls << QStringLiteral("SetVideoSize(%1,%2)").arg(mul).arg(div); }
  void SaveBookmark() override { calls << "SaveBookmark"; }
  void RestoreBookmark() override { calls << "RestoreBookmark"; }
  void PlayAtTime(int hh, int mm, int ss, int ff) override {
    calls << QStringLiteral("PlayAtTime(%1,%2,%3,%4)").arg(hh).arg(mm).arg(ss).arg(ff);
  }
  void Skip(int seconds) override { calls << QStringLiteral("Skip(%1)").arg(seconds); }
  void ToggleMute() override { calls << "ToggleMute"; }
  void VolumeUp() override { calls << "VolumeUp"; }
  void VolumeDown() override { calls << "VolumeDown"; }
  void SetVolume(double fraction) override { calls << QStringLiteral("SetVolume(%1)").arg(fraction); }
  void SetChannel(int channel) override { calls << QStringLiteral("SetChannel(%1)").arg(channel); }
  void OverlayBrightness() override { calls << "OverlayBrightness"; }
  void RunDialog(int command) override { calls << QStringLiteral("RunDialog(%1)").arg(command); }
  void HandleKeyUp(int key) override { calls << QStringLiteral("KeyUp(%1)").arg(key); }

  int playerState() const override { return state; }
  QString path() const override { return pathValue; }
  int title() const override { return titleValue; }
  int chapter() const override { return chapterValue; }
  int hours() const override { return h; }
  int minutes() const override { return m; }
  int seconds() const override { return s; }
  qint64 totalSeconds() const override { return total; }
  qint64 currentSeconds() const override { return current; }
};

// Hands out the fakes prepared in nextClip and nextDvd (fresh ones when
// those are taken) and keeps pointers to the last ones made.
class FakeEngineFactory : public EngineFactory {
 public:
  // Change these before the window opens anything; afterwards the pointer is empty because the
  // engine has been handed over.
  std::unique_ptr<FakeClipEngine> nextClip = std::make_unique<FakeClipEngine>();
  std::unique_ptr<FakeDvdEngine> nextDvd = std::make_unique<FakeDvdEngine>();
  // Not owned. Null until the first engine of that kind is created, which lets a test check that
  // none was asked for.
  FakeClipEngine* clip = nullptr;
  FakeDvdEngine* dvd = nullptr;
  // One entry per clip engine created, in order, holding the preference the window passed in.
  std::vector<bool> clipFullScreen;

  // The raw pointer must be taken before the move. The move empties nextClip, so the following
  // call makes a fresh fake with default answers unless the test has prepared another one.
  std::unique_ptr<ClipEngine> CreateClipEngine(EngineHost&, bool fullScreenPreference) override {
    clipFullScreen.push_back(fullScreenPreference);
    if (!nextClip) nextClip = std::make_unique<FakeClipEngine>();
    clip = nextClip.get();
    return std::move(nextClip);
  }
  // Works like CreateClipEngine, but there is no full-screen preference to record.
  std::unique_ptr<DvdEngine> CreateDvdEngine(EngineHost&) override {
    if (!nextDvd) nextDvd = std::make_unique<FakeDvdEngine>();
    dvd = nextDvd.get();
    return std::move(nextDvd);
  }
};

}  // namespace solvanta::testing
