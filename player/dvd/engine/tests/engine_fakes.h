// Stand-ins for what the DVD engine is built from: a scripted graph, a
// window that records, a host and a message recorder.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/dvd/engine/dvd_graph.h"
#include "player/dvd/engine/dvd_messages.h"
#include "player/dvd/source/pack_reader.h"
#include "player/dvd/window/dvd_window_client.h"
#include "player/shell/engine_api.h"

namespace solvanta::dvd {

// Where the fakes note what happens, in order.
using Log = std::vector<std::string>;

// The log is shared with FakeWindow when a test hands both the same pointer, so the order of calls
// across the two can be checked. It must not be null, because the methods and the destructor write
// through it unchecked.
class FakeGraph : public DvdGraph {
 public:
  explicit FakeGraph(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  // Leaves a mark in the log at destruction, so a test can tell whether the graph went before or
  // after "window down". The shared pointer keeps the log alive for a test that still holds it.
  ~FakeGraph() override { log_->push_back("graph gone"); }

  bool ok = true;  // the answer of every state change
  bool canStep = true;
  bool captions = false;
  bool colourControls = true;
  int volume = 0;
  int balance = 0;
  std::optional<QSize> size;
  int64_t delayMs = 0;
  std::function<void(const std::string&)> onError;
  // The reader the engine built, as the source element would hold it.
  std::unique_ptr<PackReader> reader;

  bool Run() override { return Note("Run"); }
  bool Pause() override { return Note("Pause"); }
  bool ResetStop() override { return Note("ResetStop"); }
  // std::to_string prints six decimals for a double, so a rate of 2.0 is logged as "Scan
  // 2.000000".
  bool Scan(double rate) override { return Note("Scan " + std::to_string(rate)); }
  bool CanStep() const override { return canStep; }
  bool StepFrame() override { return Note("StepFrame"); }
  // Answers with `captions` instead of `ok`, so a test can have captions refused while the state
  // changes still succeed.
  bool SetClosedCaptions(bool on) override {
    log_->push_back(std::string("Captions ") + (on ? "1" : "0"));
    return captions;
  }
  bool GetVolume(int* level) const override {
    *level = volume;
    return true;
  }
  // The level is stored before the answer is given, so GetVolume reports it even when `ok` is
  // false. SetBalance works the same way.
  bool SetVolume(int level) override {
    volume = level;
    return Note("Volume " + std::to_string(level));
  }
  bool GetBalance(int* b) const override {
    *b = balance;
    return true;
  }
  bool SetBalance(int b) override {
    balance = b;
    return Note("Balance " + std::to_string(b));
  }
  bool SetChannelMix(const std::vector<std::vector<float>>&) override { return Note("Mix"); }
  bool HasColourControls() const override { return colourControls; }
  bool SetBrightness(int b) override { return Note("Brightness " + std::to_string(b)); }
  void EndStill() override { log_->push_back("EndStill"); }
  int64_t PresentationDelayMs() const override { return delayMs; }
  std::optional<QSize> VideoSize() const override { return size; }
  // Keeps the handler where a test can call it to play a pipeline error. It is empty until one is
  // set, and calling an empty std::function throws.
  void SetErrorHandler(std::function<void(const std::string&)> handler) override { onError = std::move(handler); }

 private:
  // Logs before answering, so a call that fails because `ok` is false still appears in the log.
  bool Note(std::string what) {
    log_->push_back(std::move(what));
    return ok;
  }
  std::shared_ptr<Log> log_;
};

class FakeWindow : public DvdWindow {
 public:
  explicit FakeWindow(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  int notifies = 0;
  bool fullScreen = false;

  QWidget* widget() override { return nullptr; }
  void SetVideoWindowTitle(const QString&) override {}
  GstElement* CreateVideoSink() override { return nullptr; }
  std::optional<QSize> PictureSize() const override { return QSize(720, 576); }
  void ShowOnFirstPlay() override { log_->push_back("Show"); }
  // A missing size is logged as 0. The `fullScreen` flag is left alone, so a test that needs
  // isFullScreen to change must set it itself.
  void ToggleFullScreen(std::optional<QSize> size) override {
    log_->push_back("FullScreen " + std::to_string(size ? size->width() : 0));
  }
  void LeaveFullScreen() override { log_->push_back("LeaveFullScreen"); }
  bool isFullScreen() const override { return fullScreen; }
  void SetVideoScale(int m, int d, std::optional<QSize>) override {
    log_->push_back("Scale " + std::to_string(m) + "/" + std::to_string(d));
  }
  // Counted and kept out of the log, so notifications do not disturb an expected sequence of
  // calls.
  void PostGraphNotify() override { ++notifies; }
  void TearDown() override { log_->push_back("window down"); }

 private:
  std::shared_ptr<Log> log_;
};

// Commands are collected without being run; a test that wants their effect has to carry them out
// itself. Settings returns a reference to the public member, so later edits to it are seen.
class FakeHost : public EngineHost {
 public:
  std::vector<int> posted;
  int statusUpdates = 0;
  int prohibited = 0;
  PlayerSettings settings;
  void PostCommand(int command) override { posted.push_back(command); }
  void PostUpdateStatus() override { ++statusUpdates; }
  const PlayerSettings& Settings() const override { return settings; }
  QWidget* MainWindow() override { return nullptr; }
  void HandleChar(QChar) override {}
  void OnOperationProhibited() override { ++prohibited; }
};

class RecordingMessages : public DvdMessages {
 public:
  struct Shown {
    QString text, caption;
    // Tells whether an owner window was passed; the pointer itself is not kept.
    bool owned;
    Icon icon;
  };
  std::vector<Shown> shown;
  bool answer = true;
  // Runs inside the box, as the user's event loop would.
  std::function<void()> whileShown;

  void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) override {
    shown.push_back({text, caption, owner != nullptr, icon});
    // Runs after the entry is stored, so the callback can inspect `shown.back()`. A callback that
    // shows another box is entered again from inside itself and needs its own way to stop.
    if (whileShown) whileShown();
  }
  bool Ask(QWidget* owner, const QString& text, const QString& caption) override {
    shown.push_back({text, caption, owner != nullptr, Icon::None});
    if (whileShown) whileShown();
    // Read after the callback has run, so `whileShown` can still change the answer.
    return answer;
  }
};

}  // namespace solvanta::dvd
