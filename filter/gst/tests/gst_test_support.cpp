/*
 * Runs a GStreamer pipeline from its text description and gathers what it produced into a
 * PipelineRun. RunPipeline builds the pipeline, hooks up the appsink, then waits on the bus for
 * the end, an error or the timeout. Meanwhile callbacks fill the frames and element names, so the
 * result may be returned only once the pipeline is back in the NULL state.
 */
#include "filter/gst/tests/gst_test_support.h"

#include <gst/app/gstappsink.h>

#include <cstdlib>
#include <mutex>

namespace kovalmo::gst::test {

namespace {

// Shared by all runs; guards both frames and elementFactories while callbacks append to them.
std::mutex framesLock;

GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_ERROR;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  // The sample owns the buffer, so everything is copied out before the unref; the copying needs no
  // lock.
  Frame frame{BufferBytes(buffer), GST_BUFFER_PTS(buffer), GST_BUFFER_FLAGS(buffer)};
  gst_sample_unref(sample);
  std::lock_guard guard(framesLock);
  static_cast<std::vector<Frame>*>(data)->push_back(std::move(frame));
  return GST_FLOW_OK;
}

// Records every element added anywhere in the pipeline; the appsink "out"
// may come late (playbin adds its video sink while it starts).
void ElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data) {
  auto* run = static_cast<PipelineRun*>(data);
  if (GST_IS_APP_SINK(element)) {
    gchar* name = gst_element_get_name(element);
    if (g_strcmp0(name, "out") == 0) CollectFrames(element, &run->frames);
    g_free(name);
  }
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory) return;
  const gchar* longName =
      gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
  std::lock_guard guard(framesLock);
  run->elementFactories.push_back(longName ? longName : "");
}

}  // namespace

void InitGstForTests() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Both variables must be set before gst_init, which reads them when it loads the registry.
    setenv("GST_PLUGIN_PATH", KOVALMO_PLUGIN_DIR, 1);
    setenv("GST_REGISTRY", KOVALMO_TEST_REGISTRY, 1);
    gst_init(nullptr, nullptr);
  });
}

std::vector<uint8_t> BufferBytes(GstBuffer* buffer) {
  std::vector<uint8_t> bytes;
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    bytes.assign(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
  }
  return bytes;
}

void CollectFrames(GstElement* sink, std::vector<Frame>* frames) {
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = OnSample;
  // The sink copies the callbacks struct, so a local one will do, but `frames` must outlive the
  // streaming.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, frames, nullptr);
}

PipelineRun RunPipeline(const std::string& description, int timeoutSeconds) {
  InitGstForTests();
  PipelineRun run;
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    run.error = error ? error->message : "cannot build the pipeline";
    g_clear_error(&error);
    return run;
  }
  // The signal reports only elements added from here on, so an appsink already in the description
  // is looked up by name below.
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(ElementAdded), &run);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  if (sink) {
    CollectFrames(sink, &run.frames);
    gst_object_unref(sink);
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Other messages are dropped while waiting; a timeout of 20 becomes 20,000,000,000 ns, and null
  // means it ran out.
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, static_cast<GstClockTime>(timeoutSeconds) * GST_SECOND,
      static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (!message) {
    run.error = "timed out";
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* failure = nullptr;
    gst_message_parse_error(message, &failure, nullptr);
    run.error = failure ? failure->message : "error";
    g_clear_error(&failure);
  } else {
    run.eos = true;
  }
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  // Stops the streaming threads, which hold pointers into `run`, before it is returned.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return run;
}

}  // namespace kovalmo::gst::test
