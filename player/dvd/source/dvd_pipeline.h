// The DVD playback pipeline: our DVD source, Kovalmo with its video and
// subpicture inputs fed through queues, the caller's video sink, and an
// audio branch (parser and decoder for the chosen stream's format, volume,
// balance) into the caller's audio sink.
#pragma once

#include <gst/audio/audio-channels.h>
#include <gst/gst.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "player/dvd/source/pack_reader.h"

namespace solvanta::dvd {

class DvdPipeline {
 public:
  // Builds the pipeline around `reader`. Takes the (floating) sinks; on
  // failure returns null and says why in `error`. Kovalmo's plugin must be
  // loaded already.
  static std::unique_ptr<DvdPipeline> Build(std::unique_ptr<PackReader> reader,
                                            GstElement* videoSink, GstElement* audioSink,
                                            std::string* error);
  ~DvdPipeline();
  DvdPipeline(const DvdPipeline&) = delete;
  DvdPipeline& operator=(const DvdPipeline&) = delete;

  GstElement* pipeline() const { return pipeline_; }
  GstElement* source() const { return source_; }

  // Each returns whether the pipeline took the request.
  // Plays at normal speed (also ends scanning).
  bool Run();
  bool Pause();
  // Stops playing (paused) and drops what was read; the next Run starts
  // the disc from the beginning.
  bool ResetStop();
  // Scans at `rate` (above 1 or below 0: fast forwards or backwards;
  // between 0 and 1: slowly), showing only each VOBU's first picture and
  // playing no sound; Run returns to normal speed.
  bool Scan(double rate);
  // One picture on while paused.
  bool StepFrame();
  // The user acted during a still: it ends now.
  void EndStill();
  // 0.0 .. 1.0 of full volume; balance -1.0 (left) .. 1.0 (right).
  void SetVolume(double fraction);
  void SetBalance(double balance);
  // The two output channels as sums of the stream's channels (rows: left,
  // right; one gain per input channel). A matrix whose width does not match
  // the stream's channels, or none, gives the ordinary stereo mix.
  void SetChannelMix(std::vector<std::vector<float>> rows);
  // The decoded picture's size, {0, 0} before the first picture.
  std::pair<int, int> VideoSize() const;
  // Draws the disc's line 21 captions (CC1) on the pictures, or stops
  // drawing them. False when the pipeline has no caption decoder.
  bool SetClosedCaptions(bool on);

 private:
  DvdPipeline() = default;
  // Puts the parser and decoder for `caps` between the source's audio pad
  // and the audio queue; runs on the source's task.
  void ReplaceAudioDecoder(GstCaps* caps);
  // The channel mix on the audio branch's streaming thread: the stream's
  // channel count from its caps, then each buffer mixed (float samples).
  void SetMixChannels(std::vector<GstAudioChannelPosition> positions);
  GstBuffer* Mix(GstBuffer* buffer);
  // The mix per sample index of the stream now playing; under mixLock_.
  void UpdateSampleMix();

  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  GstElement* audioQueue_ = nullptr;
  GstElement* audioDecoder_ = nullptr;
  std::string audioKind_ = "audio/x-raw";  // the caps name the decoder takes
  GstElement* volume_ = nullptr;
  GstElement* balance_ = nullptr;
  GstElement* kovalmo_ = nullptr;
  GstElement* line21_ = nullptr;  // the "Line 21 Decoder" on the video path, if it could be made
  GstElement* videoSink_ = nullptr;
  GstElement* audioSink_ = nullptr;
  GstElement* mixer_ = nullptr;  // float samples with all the stream's channels: the mix's place

  mutable std::mutex mixLock_;
  std::vector<std::vector<float>> mix_;  // per disc channel
  // The channels of the audio stream now playing, none before it is known.
  std::vector<GstAudioChannelPosition> positions_;
  std::vector<std::vector<float>> sampleMix_;  // empty: the stream's own mix
  std::array<std::size_t, 2> outputs_{0, 1};   // the front pair's sample indices
};

}  // namespace solvanta::dvd
