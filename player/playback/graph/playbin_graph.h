#pragma once
// The clip graph over GStreamer's playbin.
#include <gst/gst.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "player/playback/graph/clip_graph.h"

namespace solvanta::graph {

class PlaybinGraph : public ClipGraph {
 public:
  // `prerollTimeoutMs` bounds the wait for the first picture on open, and for
  // the new picture after a pause, a seek or a step.
  explicit PlaybinGraph(int prerollTimeoutMs = 10000);
  ~PlaybinGraph() override;
  PlaybinGraph(const PlaybinGraph&) = delete;
  PlaybinGraph& operator=(const PlaybinGraph&) = delete;

  void SetEventsWaiting(std::function<void()> callback) override;
  void SetVideoSink(GstElement* sink) override;
  void SetAudioSink(GstElement* sink);
  Result Render(const QString& pathOrUrl) override;
  Result RenderWithAsfReader(const QString& path) override;
  QString ErrorText() const override;
  Result Run() override;
  Result Pause() override;
  Result Stop() override;
  bool HasVideo() const override { return hasVideo_; }
  bool HasAudio() const override { return hasAudio_; }
  bool IsSeekable() const override { return seekable_; }
  bool CanPlayBackwards() const override;
  qint64 FrameDuration() const override { return frameDuration_; }
  Result SetRate(double rate) override;
  Result StepForward() override;
  Result StepBackward() override;
  Result CurrentPosition(qint64* position) override;
  Result StopPosition(qint64* position) override;
  Result SeekTo(qint64 position) override;
  Result GetVolume(int* level) override;
  Result SetVolume(int level) override;
  Result GetBalance(int* balance) override;
  Result SetBalance(int balance) override;
  QStringList ElementNames() const override;
  Result RemoveElement(const QString& name) override;
  bool NextEvent(GraphEvent* event) override;
  void Shutdown() override;

 private:
  static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  static void OnDeepElementAdded(GstBin* bin, GstBin* subBin, GstElement* element, gpointer self);
  static GstPadProbeReturn OnVideoPad(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  void HandleMessage(GstMessage* message);
  // The video sink's rendered and dropped pictures, to the diagnostics log.
  void LogPictureCounts() const;
  Result Build(const QString& pathOrUrl);
  void TearDown();
  void ReadStreams();
  Result WaitForState();
  Result WaitForState(int timeoutMs);
  bool IsPaused() const;
  // Stream time of the picture the paused video sink shows, in 100 ns
  // units, and whether that is the start of a segment rather than the
  // picture's own.
  bool ShownPictureTime(qint64* time, bool* clipped) const;
  // Shows the picture covering stream time `inside` (100 ns), whose own
  // time is at most `inside` when the demuxer started early enough.
  Result ShowPictureCovering(qint64 inside);
  Result Seek(qint64 position);
  // Returns once the decoder is as far ahead of the paused video sink as
  // the pipeline lets it be, or after a bounded wait.
  void WaitForPicturesAhead() const;
  GstElement* FindElement(const QString& name) const;
  QString ElementName(GstElement* element) const;

  const int prerollTimeoutMs_;
  GstElement* playbin_ = nullptr;
  GstElement* panorama_ = nullptr;
  GstElement* videoSink_ = nullptr;
  GstElement* audioSink_ = nullptr;
  // The probe on the video sink's input that notes each picture's time: in
  // the paused state the last picture to arrive is the one shown.
  GstPad* videoSinkPad_ = nullptr;
  gulong videoProbe_ = 0;
  std::atomic<guint64> lastPictureTime_{GST_CLOCK_TIME_NONE};
  // Stream time of the clip's first picture (100 ns), as shown on opening.
  qint64 firstPictureTime_ = 0;
  bool hasVideo_ = false;
  bool hasAudio_ = false;
  bool seekable_ = false;
  bool live_ = false;
  qint64 frameDuration_ = 0;
  double rate_ = 1.0;
  // The volume last set, so that reading it back gives the same level.
  int volumeLevel_ = 0;
  bool volumeSet_ = false;
  std::atomic<GstElement*> asfDemuxer_{nullptr};

  mutable std::mutex mutex_;  // guards what the streaming threads touch
  std::function<void()> eventsWaiting_;
  std::deque<GraphEvent> events_;
  QString errorText_;
};

}  // namespace solvanta::graph
