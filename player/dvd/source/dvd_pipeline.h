// The DVD playback pipeline: our DVD source, Kovalmo with its video and
// subpicture inputs fed through queues, the caller's video sink, and an
// audio branch (parser and decoder for the chosen stream's format, volume,
// balance) into the caller's audio sink.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>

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
  // 0.0 .. 1.0 of full volume; balance -1.0 (left) .. 1.0 (right).
  void SetVolume(double fraction);
  void SetBalance(double balance);

 private:
  DvdPipeline() = default;
  // Puts the parser and decoder for `caps` between the source's audio pad
  // and the audio queue; runs on the source's task.
  void ReplaceAudioDecoder(GstCaps* caps);

  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  GstElement* audioQueue_ = nullptr;
  GstElement* audioDecoder_ = nullptr;
  std::string audioKind_ = "audio/x-raw";  // the caps name the decoder takes
  GstElement* volume_ = nullptr;
  GstElement* balance_ = nullptr;
};

}  // namespace solvanta::dvd
