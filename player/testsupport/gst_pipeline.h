#pragma once
// Playing a short GStreamer pipeline into a video window's sink, for tests.
#include <gst/gst.h>
#include <gtest/gtest.h>

namespace solvanta::testing {

// Builds `description` (ending in an element named "out"), links "out" to
// `sink` (a floating reference the pipeline takes), plays it to the end of
// stream and stops it. A pipeline error or a wait over 10 s fails the test.
// GStreamer is initialised already: the caller has made the sink.
inline void PlayIntoSink(const char* description, GstElement* sink) {
  ASSERT_TRUE(sink);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description, &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  gst_bin_add(GST_BIN(pipeline), sink);
  GstElement* last = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  ASSERT_TRUE(last) << "no element named out";
  const bool linked = gst_element_link(last, sink);
  gst_object_unref(last);
  ASSERT_TRUE(linked);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message =
      gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  gst_object_unref(bus);
  if (!message) {
    ADD_FAILURE() << "no end of stream within 10 s";
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* failure = nullptr;
    gst_message_parse_error(message, &failure, nullptr);
    ADD_FAILURE() << "pipeline error: " << (failure ? failure->message : "unknown");
    g_clear_error(&failure);
  }
  if (message) gst_message_unref(message);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

}  // namespace solvanta::testing
