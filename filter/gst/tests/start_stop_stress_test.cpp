// Starting and stopping a playbin over Kovalmo many times: the state change
// and the first pictures race on the element's locks every time, and none
// of the starts may hang.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>

#include "decoder/tests/test_streams.h"
#include "filter/gst/tests/gst_test_support.h"

namespace kovalmo::gst::test {
namespace {

constexpr int kStarts = 1000;

TEST(KovalmoStress, PlaybinStartsAndStopsWithoutHanging) {
  InitGstForTests();
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  ASSERT_TRUE(playbin);
  const std::string uri = "file://" + TestStreamPath("mpeg2_program_720x576.mpg");
  g_object_set(playbin, "uri", uri.c_str(), "video-sink",
               gst_element_factory_make("fakesink", nullptr), "audio-sink",
               gst_element_factory_make("fakesink", nullptr), nullptr);
  GstBus* bus = gst_element_get_bus(playbin);
  int started = 0;
  for (int i = 0; i < kStarts; ++i) {
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    ASSERT_TRUE(message) << "start " << i << " hung";
    const bool done = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE;
    gst_message_unref(message);
    ASSERT_TRUE(done) << "start " << i << " failed";
    ++started;
    // Stop at once on odd starts (pictures still in flight), after the
    // first pictures on even ones.
    if (i % 2 == 0) g_usleep(2000);
    ASSERT_EQ(gst_element_set_state(playbin, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
  }
  EXPECT_EQ(started, kStarts);
  gst_object_unref(bus);
  gst_object_unref(playbin);
}

}  // namespace
}  // namespace kovalmo::gst::test
