// What the DVD engine asks of its playback pipeline. One implementation
// drives the DVD pipeline (source, Kovalmo, audio branch); unit tests use a
// fake. Volume levels are in hundredths of a decibel (-10000 silent .. 0),
// balance -10000 (left) .. 10000 (right).
#pragma once

#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace solvanta::dvd {

class DvdGraph {
 public:
  virtual ~DvdGraph() = default;

  // Playing at normal speed (also ends a scan).
  virtual bool Run() = 0;
  virtual bool Pause() = 0;
  // Stops the pipeline; the next Run starts the disc from its beginning.
  virtual bool ResetStop() = 0;
  // rate > 1 or < 0: fast scan; 0 < rate < 1: slow motion.
  virtual bool Scan(double rate) = 0;
  // Whether single pictures can be stepped; StepFrame shows the next one.
  virtual bool CanStep() const = 0;
  virtual bool StepFrame() = 0;
  // False when captions cannot be shown.
  virtual bool SetClosedCaptions(bool on) = 0;
  // The level last set (0 before any); false when the graph has no audio.
  virtual bool GetVolume(int* level) const = 0;
  virtual bool SetVolume(int level) = 0;
  virtual bool GetBalance(int* balance) const = 0;
  virtual bool SetBalance(int balance) = 0;
  // Two rows (left, right output) of one gain per decoded channel; empty
  // gives the stream's own mix. False when the output cannot mix.
  virtual bool SetChannelMix(const std::vector<std::vector<float>>& matrix) = 0;
  // The decoder's picture controls; brightness 0..10000 (750 is normal).
  virtual bool HasColourControls() const = 0;
  virtual bool SetBrightness(int brightness) = 0;
  // The user acted during a still: it ends now.
  virtual void EndStill() = 0;
  // How far the picture on screen runs behind what the source has read
  // (what the pipeline holds), in milliseconds. Any thread.
  virtual int64_t PresentationDelayMs() const = 0;
  // Decoded picture size; nothing before the first picture.
  virtual std::optional<QSize> VideoSize() const = 0;
  // `onError` is called from any thread with the reason when the pipeline
  // fails (a disc that cannot be read, a decoder that gives up).
  virtual void SetErrorHandler(std::function<void(const std::string&)> onError) = 0;
};

// Linear gain for a level in hundredths of a decibel: 0 gives 1, -10000 or
// less gives silence.
double GainForLevel(int level);

}  // namespace solvanta::dvd
