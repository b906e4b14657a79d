#pragma once
// The media graph a clip plays through: what the clip engine asks of the
// media framework, in the engine's units (100 ns times, hundredths of a
// decibel, balance -10000..10000). One graph plays one clip.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "player/playback/graph/graph_result.h"

typedef struct _GstElement GstElement;

namespace solvanta::graph {

struct GraphEvent {
  enum Kind { kComplete, kError, kOther };
  Kind kind = kOther;
  // The error's text for kError.
  QString text;
};

class ClipGraph {
 public:
  virtual ~ClipGraph() = default;

  // Called from any thread whenever events are waiting; the receiver drains
  // them with NextEvent on its own thread. Set before Render.
  virtual void SetEventsWaiting(std::function<void()> callback) = 0;
  // The element that shows pictures; the graph takes ownership of a floating
  // reference. Set before Render; without one the framework picks a sink.
  virtual void SetVideoSink(GstElement* sink) = 0;

  // Builds the graph for a local path or a URL and brings it to the first
  // picture (paused). On failure ErrorText() says why.
  virtual Result Render(const QString& pathOrUrl) = 0;
  // The same through the Windows Media reader: fails without a message when
  // the file is not one the reader takes.
  virtual Result RenderWithAsfReader(const QString& path) = 0;
  virtual QString ErrorText() const = 0;

  virtual Result Run() = 0;
  virtual Result Pause() = 0;
  virtual Result Stop() = 0;

  virtual bool HasVideo() const = 0;
  virtual bool HasAudio() const = 0;
  virtual bool IsSeekable() const = 0;
  virtual bool CanPlayBackwards() const = 0;
  // Length of one picture in 100 ns units; 0 when unknown.
  virtual qint64 FrameDuration() const = 0;

  // Playback rate; negative plays backwards. Zero is refused.
  virtual Result SetRate(double rate) = 0;
  // Shows the next picture; the graph must be paused.
  virtual Result StepForward() = 0;
  // Shows exactly the previous picture (also across a group of pictures);
  // the graph must be paused and FrameDuration() known.
  virtual Result StepBackward() = 0;
  // Position of the shown picture, 100 ns units from the clip's start.
  virtual Result CurrentPosition(qint64* position) = 0;
  // The clip's length; 0 when unknown or live.
  virtual Result StopPosition(qint64* position) = 0;
  // Seeks to exactly `position` (the picture covering that time is shown).
  virtual Result SeekTo(qint64 position) = 0;

  // Hundredths of a decibel, -10000 (silent) .. 0. kNotImpl without audio.
  virtual Result GetVolume(int* level) = 0;
  virtual Result SetVolume(int level) = 0;
  // -10000 (left) .. 10000 (right). kNotImpl without audio.
  virtual Result GetBalance(int* balance) = 0;
  virtual Result SetBalance(int balance) = 0;

  // Names of the graph's elements in graph order: the name the element was
  // given when the graph named it, else its factory's long name.
  virtual QStringList ElementNames() const = 0;
  virtual Result RemoveElement(const QString& name) = 0;

  // Waiting event without blocking; false when none is left.
  virtual bool NextEvent(GraphEvent* event) = 0;

  // Stops event delivery and the pipeline; nothing is called back after.
  virtual void Shutdown() = 0;
};

}  // namespace solvanta::graph
