/*
 * Plays the part of a clip pipeline with no media work and no threads of its own. A test presets
 * results and state, drives the code under test, then compares `calls`. Successful seeks, volume
 * and balance changes are stored and read back by the getters, while queries and the two setters
 * for callback and sink leave no entry in `calls`. Nothing is locked, so concurrent use needs
 * outside synchronisation.
 */
#pragma once
// A graph for tests: answers from fields the test sets, and writes every
// operation it is asked for into `calls` ("Run", "SetRate 2", "SeekTo 0").
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <string>
#include <vector>

#include "player/playback/graph/clip_graph.h"

namespace solvanta::graph {

class FakeClipGraph : public ClipGraph {
 public:
  // What the graph answers.
  Result renderResult = kOk;
  Result asfResult = kFail;
  QString errorText;
  Result runResult = kOk;
  Result pauseResult = kOk;
  Result stopResult = kOk;
  Result rateResult = kOk;
  Result seekResult = kOk;
  // Shared by CurrentPosition and StopPosition, so one failure code makes both fail.
  Result positionResult = kOk;
  Result volumeResult = kOk;   // kNotImpl: no audio renderer
  Result balanceResult = kOk;  // kNotImpl: no audio renderer
  bool hasVideo = true;
  bool hasAudio = true;
  bool seekable = true;
  bool backwards = false;
  // In 100 ns units: 10,000,000 / 25 = 400,000.
  qint64 frameDuration = 400000;  // 25 pictures a second
  qint64 position = 0;
  qint64 stopPosition = 0;
  int volume = 0;
  int balance = 0;
  QStringList elements;
  std::deque<GraphEvent> events;

  // What the graph was asked; also appended to *journal when set, so that a
  // test can see the order across several fakes.
  std::vector<std::string> calls;
  // Not owned; it must outlive every logged call.
  std::vector<std::string>* journal = nullptr;
  QString renderedPath;
  bool shutDown = false;
  std::function<void()> eventsWaiting;
  GstElement* videoSink = nullptr;

  void SetEventsWaiting(std::function<void()> callback) override {
    eventsWaiting = std::move(callback);
  }
  // Keeps the bare pointer without taking a reference, so the sink must outlive its use here.
  void SetVideoSink(GstElement* sink) override { videoSink = sink; }
  Result Render(const QString& pathOrUrl) override {
    Log("Render");
    renderedPath = pathOrUrl;
    return renderResult;
  }
  Result RenderWithAsfReader(const QString& path) override {
    Log("RenderWithAsfReader");
    // Stored even when the result is a failure, so a later Render overwrites it.
    renderedPath = path;
    return asfResult;
  }
  QString ErrorText() const override { return errorText; }
  Result Run() override { return Log("Run", runResult); }
  Result Pause() override { return Log("Pause", pauseResult); }
  Result Stop() override { return Log("Stop", stopResult); }
  bool HasVideo() const override { return hasVideo; }
  bool HasAudio() const override { return hasAudio; }
  bool IsSeekable() const override { return seekable; }
  bool CanPlayBackwards() const override { return backwards; }
  qint64 FrameDuration() const override { return frameDuration; }
  Result SetRate(double rate) override {
    // QString::number gives "2" for 2.0 and "0.5" for 0.5, where std::to_string would pad with
    // zeros and change the expected strings.
    return Log("SetRate " + QString::number(rate).toStdString(), rateResult);
  }
  Result StepForward() override { return Log("StepForward", kOk); }
  Result StepBackward() override { return Log("StepBackward", kOk); }
  Result CurrentPosition(qint64* out) override {
    // On failure `*out` keeps the caller's value. kFalse (1) counts as success and does write.
    if (Succeeded(positionResult)) *out = position;
    return positionResult;
  }
  Result StopPosition(qint64* out) override {
    if (Succeeded(positionResult)) *out = stopPosition;
    return positionResult;
  }
  Result SeekTo(qint64 target) override {
    // A refused seek leaves the position alone but is still logged with its target.
    if (Succeeded(seekResult)) position = target;
    return Log("SeekTo " + std::to_string(target), seekResult);
  }
  Result GetVolume(int* level) override {
    if (Succeeded(volumeResult)) *level = volume;
    return volumeResult;
  }
  Result SetVolume(int level) override {
    if (Succeeded(volumeResult)) volume = level;
    return Log("SetVolume " + std::to_string(level), volumeResult);
  }
  Result GetBalance(int* out) override {
    if (Succeeded(balanceResult)) *out = balance;
    return balanceResult;
  }
  Result SetBalance(int value) override {
    if (Succeeded(balanceResult)) balance = value;
    return Log("SetBalance " + std::to_string(value), balanceResult);
  }
  QStringList ElementNames() const override { return elements; }
  Result RemoveElement(const QString& name) override {
    // An unknown name fails without a log entry; of duplicate names only the first goes.
    if (!elements.removeOne(name)) return kFail;
    return Log("RemoveElement " + name.toStdString(), kOk);
  }
  bool NextEvent(GraphEvent* event) override {
    // Events leave in the order queued. Queuing one does not call eventsWaiting; the test must do
    // that itself.
    if (events.empty()) return false;
    *event = events.front();
    events.pop_front();
    return true;
  }
  void Shutdown() override {
    Log("Shutdown");
    shutDown = true;
    // Only the callback is dropped: queued events and the other state stay readable.
    eventsWaiting = nullptr;
  }

 private:
  // Passes `result` through, so an operation can log and answer in one expression.
  Result Log(const std::string& call, Result result = kOk) {
    calls.push_back(call);
    if (journal != nullptr) journal->push_back(call);
    return result;
  }
};

}  // namespace solvanta::graph
