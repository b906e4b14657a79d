// The kovalmo element plays a spumux-authored DVD stream: video packs on
// "Video In", subpicture packs and the palette and compositing events on
// "SubPicture In". The subtitle shows in its rectangle at its time only.
#include <gst/app/app.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "filter/gst/caps.h"
#include "filter/gst/tests/gst_test_support.h"
#include "filter/subpicture/tests/authored_streams.h"

namespace kovalmo {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

GstBuffer* PackBuffer(const uint8_t* pack) {
  GstBuffer* buffer = gst_buffer_new_memdup(pack, 2048);
  // PackTime counts in 100 ns and GStreamer in nanoseconds: a PTS of 90000 reads as 10,000,000 and
  // becomes 1,000,000,000 ns, one second. A pack without a PTS leaves the buffer's time unset.
  if (const auto t = PackTime(pack)) GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(*t) * 100;
  return buffer;
}

GstEvent* PropertyEvent(guint id, const Bytes& data) {
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  GstStructure* s = gst_structure_new(gst::kSubpicturePropertyEvent, "id", G_TYPE_UINT, id, "data",
                                      G_TYPE_BYTES, bytes, nullptr);
  // The structure took its own reference to the bytes, so only the local one is dropped here. The
  // event then takes over the structure, and pushing the event takes over the event.
  g_bytes_unref(bytes);
  return gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM, s);
}

using gst::test::Frame;
using Frames = std::vector<Frame>;

class ElementSubtitle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gst::test::InitGstForTests(); }
};

// Plays the program stream through the element after the palette and the
// compositing switch; the subpicture packs go in only when `subtitles` is set.
Frames PlayThroughElement(const Bytes& stream, bool subtitles) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      "appsrc name=video format=time caps=\"application/x-dvd-pack, content=(string)video\" "
      "! kovalmo name=dec ! appsink name=out sync=false",
      &error);
  // A pipeline can come back with an error set as well, so a null pipeline is what counts as
  // failure.
  if (!pipeline) {
    ADD_FAILURE() << (error ? error->message : "no pipeline");
    return {};
  }
  GstElement* dec = gst_bin_get_by_name(GST_BIN(pipeline), "dec");
  GstElement* video = gst_bin_get_by_name(GST_BIN(pipeline), "video");
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  GstPad* subpictureIn = gst_element_get_static_pad(dec, gst::kSubpictureInName);
  // The test thread plays the navigator: each push returns once the
  // element has taken it, so the subtitle is in place before the video.
  GstPad* navigator = gst_pad_new("navigator", GST_PAD_SRC);
  EXPECT_EQ(gst_pad_link(navigator, subpictureIn), GST_PAD_LINK_OK);
  // An inactive pad refuses events and buffers, so this has to come before the first push.
  gst_pad_set_active(navigator, TRUE);

  Frames frames;
  gst::test::CollectFrames(out, &frames);

  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstState state = GST_STATE_NULL;
  // Waits for the element alone, because the sink, and with it the pipeline, cannot finish pausing
  // before video arrives. The element's pads accept data only from the paused state on.
  gst_element_get_state(dec, &state, nullptr, 5 * GST_SECOND);
  EXPECT_GE(state, GST_STATE_PAUSED);

  // Stream start, caps and segment must precede the first buffer, in this order.
  gst_pad_push_event(navigator, gst_event_new_stream_start("subpicture"));
  GstCaps* caps = gst_caps_from_string(gst::kDvdSubpicturePackCaps);
  gst_pad_push_event(navigator, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_pad_push_event(navigator, gst_event_new_segment(&segment));
  Bytes palette(64);
  // Each entry takes four bytes: entry 1 fills bytes 4 to 7 with 0, 0xEB, 0x80, 0x80. With one
  // luma everywhere, the bar reads the same whichever entry the subtitle names.
  for (size_t i = 0; i < 16; ++i) palette[4 * i + 1] = kWhiteY, palette[4 * i + 2] = palette[4 * i + 3] = 0x80;
  // The palette goes in before the packs because a unit copies its colours from it when its
  // set-colour command runs.
  EXPECT_TRUE(gst_pad_push_event(navigator, PropertyEvent(0, palette)));
  EXPECT_TRUE(gst_pad_push_event(navigator, PropertyEvent(2, {1, 0, 0, 0})));
  for (size_t at = 0; subtitles && at + 2048 <= stream.size(); at += 2048) {
    if (PackStreamId(&stream[at]) == 0xBD) {
      EXPECT_EQ(gst_pad_push(navigator, PackBuffer(&stream[at])), GST_FLOW_OK);
    }
  }

  // Both runs push the whole stream here, subpicture packs included, so they differ only in what
  // the navigator sent.
  for (size_t at = 0; at + 2048 <= stream.size(); at += 2048)
    gst_app_src_push_buffer(GST_APP_SRC(video), PackBuffer(&stream[at]));
  gst_app_src_end_of_stream(GST_APP_SRC(video));
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* done = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  // A timeout yields a null message and fails here just as an error message does.
  EXPECT_TRUE(done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS);
  if (done) gst_message_unref(done);
  // Stops the streaming threads before the references go and the collected frames are returned.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(navigator);
  gst_object_unref(subpictureIn);
  gst_object_unref(out);
  gst_object_unref(video);
  gst_object_unref(dec);
  gst_object_unref(pipeline);
  return frames;
}

TEST_F(ElementSubtitle, ShowsInItsRectangleAtItsTimeOverDecodedVideo) {
  const Bytes stream = ReadAuthoredFile("rectangle.mpg");
  int64_t subtitleStart = -1;
  // A subpicture pack without a PTS leaves the value at -1, so the search goes on to the next one.
  for (size_t at = 0; at + 2048 <= stream.size() && subtitleStart < 0; at += 2048)
    if (PackStreamId(&stream[at]) == 0xBD) subtitleStart = PackTime(&stream[at]).value_or(-1);
  ASSERT_GT(subtitleStart, 0);
  const Frames frames = PlayThroughElement(stream, true);
  const Frames plain = PlayThroughElement(stream, false);
  ASSERT_EQ(frames.size(), plain.size());
  // Leaves room for the 25 shown and 25 hidden pictures required below, plus those too near the
  // stop time to be judged.
  ASSERT_GE(frames.size(), 60u);
  std::vector<RectanglePicture> judged;
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].bytes.size(), plain[i].bytes.size());
    // Pictures are compared by index, so both runs must deliver the same times in the same order.
    ASSERT_EQ(frames[i].pts, plain[i].pts);
    judged.push_back(JudgeRectangle(static_cast<int64_t>(frames[i].pts / 100), frames[i].bytes, plain[i].bytes));
  }
  ExpectBarForItsSecondOnly(judged, subtitleStart);
}

}  // namespace
}  // namespace kovalmo
