// Running GStreamer pipelines in tests: the element is loaded from the build
// tree and the plugin registry lives in a temporary file, never the user's.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kovalmo::gst::test {

// Loads plugins from this build tree with a registry file of its own (never
// the user's), then initialises GStreamer.
void InitGstForTests();

struct Frame {
  std::vector<uint8_t> bytes;
  GstClockTime pts = GST_CLOCK_TIME_NONE;
  guint flags = 0;  // the buffer's GstBufferFlags and GstVideoBufferFlags
};

struct PipelineRun {
  std::vector<Frame> frames;  // what the appsink named "out" received
  std::string error;          // first error message, empty when none
  bool eos = false;
  std::vector<std::string> elementFactories;  // long names of all elements
};

// Runs `description` (which has an appsink named "out") to the end, or for
// at most `timeoutSeconds`.
PipelineRun RunPipeline(const std::string& description, int timeoutSeconds = 20);

// A copy of the buffer's bytes (empty when it cannot be mapped).
std::vector<uint8_t> BufferBytes(GstBuffer* buffer);

// Copies every sample of the appsink `sink` into `frames` as it arrives, so
// that its buffer goes back to the element's pool at once.
void CollectFrames(GstElement* sink, std::vector<Frame>* frames);

}  // namespace kovalmo::gst::test
