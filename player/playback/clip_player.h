#pragma once
// CClipPlayer: plays one clip (a media file, a network address, a disc track
// file or a still image) through a clip graph, in its own video window, and
// translates the player's commands into graph operations.
#include <QString>
#include <functional>
#include <memory>

#include "player/playback/graph/clip_graph.h"
#include "player/playback/video/video_window_owner.h"
#include "player/shell/engine_api.h"

namespace solvanta {

class CVideoWindow;
class DecoderRegistration;
class MessageSink;

class CClipPlayer : public ClipEngine, public VideoWindowOwner {
 public:
  // What the engine is built from; tests hand in fakes.
  struct Parts {
    std::function<std::unique_ptr<graph::ClipGraph>()> makeGraph;
    std::function<std::unique_ptr<CVideoWindow>(EngineHost&, VideoWindowOwner&)> makeWindow;
    MessageSink* messages = nullptr;
    DecoderRegistration* registration = nullptr;  // none: no registration steps
  };

  static constexpr int kCommandAbout = 40001;
  static constexpr int kCommandNext = 40008;
  static constexpr int kCommandClose = 40047;
  static constexpr int kSilent = -10000;
  static constexpr qint64 kUnitsPerSecond = 10000000;

  CClipPlayer(EngineHost& host, bool fullScreen, Parts parts);
  ~CClipPlayer() override;
  CClipPlayer(const CClipPlayer&) = delete;
  CClipPlayer& operator=(const CClipPlayer&) = delete;

  // ClipEngine
  bool Open(const QString& path) override;
  void Close() override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  bool FastForward(float rate) override;
  bool FastBackward(float rate) override;
  void Step(int frames) override;
  void Skip(int seconds) override;
  void SeekTo(qint64 position) override;
  void SetVolume(double fraction) override;
  void VolumeUp() override;
  void VolumeDown() override;
  void ToggleMute() override;
  void SetChannel(int channel) override;
  void ToggleRepeat() override;
  void ToggleFullScreen() override;
  void SetVideoSize(int multiplier, int divider) override;
  void HandleKeyUp(int qtKey) override;
  bool Capture() override;
  void OpenCapture() override;
  int state() const override { return state_; }
  QString path() const override { return path_; }
  bool isStillImage() const override { return stillImage_; }
  bool isAudioOnly() const override { return audioOnly_; }
  bool isFullScreen() const override;
  qint64 position() const override { return position_; }
  qint64 stopPosition() const override { return stopPosition_; }
  int videoWidth() const override;
  int videoHeight() const override;

  // VideoWindowOwner
  void OnWindowCommand(int command) override;
  void OnPositionTimer() override;
  void OnGraphNotify() override;
  int EngineState() const override { return state_; }
  int BalanceChoice() const override { return balanceChoice_; }
  bool IsStillImage() const override { return stillImage_; }

  // The caption of the video window for the current path, volume and state.
  QString Caption() const;
  int volumeLevel() const { return volumeLevel_; }
  bool repeat() const { return repeat_; }
  bool videoShown() const { return videoShown_; }

  // The level in hundredths of a decibel for a volume trackbar fraction.
  static int VolumeLevelForFraction(double fraction);
  // Paths the Windows Media reader is tried on (".asf", ".wma", ".wmv" in
  // all lower or all upper case).
  static bool IsWindowsMediaPath(const QString& path);
  // Clips that enter full screen only once their renderer runs.
  static bool IsAviLikePath(const QString& path);

 private:
  // Shows a message; false when the engine was deleted while the box was up.
  bool Message(const QString& text, const QString& caption = QStringLiteral("Solvanta+"));
  bool OpenStillImage();
  // Close without asking the main window to repaint.
  void CloseClip();
  graph::Result BuildGraph();
  void RefreshCaption();
  graph::Result ApplyRate(float rate);
  // Backwards play reached the clip's start: the first picture stays,
  // paused, ready to play forwards.
  void PauseAtStart();

  EngineHost& host_;
  Parts parts_;
  QString path_;
  bool audioOnly_ = true;
  bool fullScreen_ = false;
  int state_ = kClosed;
  bool videoShown_ = false;
  bool stillImage_ = false;
  bool canStep_ = false;
  int volumeLevel_ = 0;
  qint64 position_ = 0;
  qint64 stopPosition_ = 0;
  bool repeat_ = false;
  // The graph plays backwards (Fast or Slow Backward took effect).
  bool backwards_ = false;
  int balanceChoice_ = 0;
  QString captureFile_;
  std::unique_ptr<graph::ClipGraph> graph_;
  std::unique_ptr<CVideoWindow> window_;
  // Cleared by the destructor: lets code that ran a nested event loop (a
  // message box) see that the engine is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace solvanta
