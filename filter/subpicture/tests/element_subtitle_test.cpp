// The kovalmo element plays a spumux-authored DVD stream: video packs on
// "Video In", subpicture packs and the palette and compositing events on
// "SubPicture In". The subtitle shows in its rectangle at its time only.
#include <gst/app/app.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "filter/gst/caps.h"

namespace kovalmo {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kWidth = 720;
constexpr int kHeight = 480;
constexpr int kLeft = 100, kRight = 199, kTop = 400, kBottom = 419;
constexpr uint8_t kWhiteY = 0xEB;

Bytes ReadFile(const std::string& name) {
  std::ifstream in(std::string(SUBPICTURE_STREAMS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<int64_t> PackTime(const uint8_t* pack) {
  const uint8_t* pes = pack + 14 + (pack[13] & 7u);
  if (pes[3] == 0xBB || (pes[7] & 0x80) == 0) return std::nullopt;
  const uint8_t* p = pes + 9;
  const uint64_t pts = (uint64_t{p[0]} >> 1 & 7) << 30 | uint64_t{p[1]} << 22 | (uint64_t{p[2]} >> 1) << 15 |
                       uint64_t{p[3]} << 7 | p[4] >> 1;
  return static_cast<int64_t>(pts * 1000 / 9);
}

uint8_t StreamId(const uint8_t* pack) { return pack[14 + (pack[13] & 7u) + 3]; }

GstBuffer* PackBuffer(const uint8_t* pack) {
  GstBuffer* buffer = gst_buffer_new_memdup(pack, 2048);
  if (const auto t = PackTime(pack)) GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(*t) * 100;
  return buffer;
}

GstEvent* PropertyEvent(guint id, const Bytes& data) {
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  GstStructure* s = gst_structure_new(gst::kSubpicturePropertyEvent, "id", G_TYPE_UINT, id, "data",
                                      G_TYPE_BYTES, bytes, nullptr);
  g_bytes_unref(bytes);
  return gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM, s);
}

using Frames = std::vector<std::pair<int64_t, Bytes>>;

// Copies each picture as it arrives, so that its buffer goes back to the
// element's pool at once (the element drops pictures rather than wait).
GstFlowReturn CopyFrame(GstAppSink* sink, gpointer frames) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_ERROR;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    static_cast<Frames*>(frames)->emplace_back(static_cast<int64_t>(GST_BUFFER_PTS(buffer) / 100),
                                               Bytes(map.data, map.data + map.size));
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

class ElementSubtitle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The plugin from this build tree, a registry of its own.
    setenv("GST_PLUGIN_PATH_1_0", KOVALMO_PLUGIN_DIR, 1);
    setenv("GST_REGISTRY_1_0", SUBPICTURE_GST_REGISTRY, 1);
    gst_init(nullptr, nullptr);
  }
};

// Plays the program stream through the element after the palette and the
// compositing switch; the subpicture packs go in only when `subtitles` is set.
Frames PlayThroughElement(const Bytes& stream, bool subtitles) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      "appsrc name=video format=time caps=\"application/x-dvd-pack, content=(string)video\" "
      "! kovalmo name=dec ! appsink name=out sync=false",
      &error);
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
  gst_pad_set_active(navigator, TRUE);

  Frames frames;
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = CopyFrame;
  gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, &frames, nullptr);

  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstState state = GST_STATE_NULL;
  gst_element_get_state(dec, &state, nullptr, 5 * GST_SECOND);
  EXPECT_GE(state, GST_STATE_PAUSED);

  gst_pad_push_event(navigator, gst_event_new_stream_start("subpicture"));
  GstCaps* caps = gst_caps_from_string(gst::kDvdSubpicturePackCaps);
  gst_pad_push_event(navigator, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_pad_push_event(navigator, gst_event_new_segment(&segment));
  Bytes palette(64);
  for (size_t i = 0; i < 16; ++i) palette[4 * i + 1] = kWhiteY, palette[4 * i + 2] = palette[4 * i + 3] = 0x80;
  EXPECT_TRUE(gst_pad_push_event(navigator, PropertyEvent(0, palette)));
  EXPECT_TRUE(gst_pad_push_event(navigator, PropertyEvent(2, {1, 0, 0, 0})));
  for (size_t at = 0; subtitles && at + 2048 <= stream.size(); at += 2048) {
    if (StreamId(&stream[at]) == 0xBD) {
      EXPECT_EQ(gst_pad_push(navigator, PackBuffer(&stream[at])), GST_FLOW_OK);
    }
  }

  for (size_t at = 0; at + 2048 <= stream.size(); at += 2048)
    gst_app_src_push_buffer(GST_APP_SRC(video), PackBuffer(&stream[at]));
  gst_app_src_end_of_stream(GST_APP_SRC(video));
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* done = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  EXPECT_TRUE(done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS);
  if (done) gst_message_unref(done);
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
  const Bytes stream = ReadFile("rectangle.mpg");
  int64_t subtitleStart = -1;
  for (size_t at = 0; at + 2048 <= stream.size() && subtitleStart < 0; at += 2048)
    if (StreamId(&stream[at]) == 0xBD) subtitleStart = PackTime(&stream[at]).value_or(-1);
  ASSERT_GT(subtitleStart, 0);
  const Frames frames = PlayThroughElement(stream, true);
  const Frames plain = PlayThroughElement(stream, false);
  ASSERT_EQ(frames.size(), plain.size());
  ASSERT_GE(frames.size(), 60u);
  // spumux rounds the one-second display to its delay unit: pictures within
  // a frame of the end are not judged.
  const int64_t stop = subtitleStart + 10'000'000;
  int shown = 0, hidden = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& [t, bytes] = frames[i];
    ASSERT_EQ(bytes.size(), plain[i].second.size());
    ASSERT_EQ(t, plain[i].first);
    bool bar = true, rest = true;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const size_t at = static_cast<size_t>(y * kWidth + x) * 2;
        if (x >= kLeft && x <= kRight && y >= kTop && y <= kBottom) {
          bar = bar && bytes[at] == kWhiteY;
        } else {
          rest = rest && bytes[at] == plain[i].second[at] && bytes[at + 1] == plain[i].second[at + 1];
        }
      }
    EXPECT_TRUE(rest) << "picture " << i << " at " << t;
    if (t >= subtitleStart && t < stop - 400'000) {
      EXPECT_TRUE(bar) << "picture " << i << " at " << t;
      ++shown;
    } else if (t < subtitleStart || t > stop + 400'000) {
      EXPECT_FALSE(bar) << "picture " << i << " at " << t;
      ++hidden;
    }
  }
  EXPECT_GE(shown, 25);
  EXPECT_GE(hidden, 25);
}

}  // namespace
}  // namespace kovalmo
