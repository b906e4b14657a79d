// Kovalmo in the pipelines a player builds, each script run through Kovalmo
// and through the stock decoder on the same stream: seeks, steps, rates,
// reverse play, every picture to a slow consumer, caps and errors.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "decoder/tests/test_streams.h"
#include "filter/gst/tests/gst_test_support.h"

namespace kovalmo::gst::test {
namespace {

namespace fs = std::filesystem;

constexpr char kKovalmo[] = "kovalmo";
constexpr char kStock[] = "avdec_mpeg2video";

struct Container {
  const char* stream;
  const char* demux;  // up to and including the parser
};

const Container kElementary{"mpeg2_gops_352x288.m2v", "mpegvideoparse"};
const Container kProgram{"mpeg2_program_ac3_720x576.mpg", "mpegpsdemux ! queue ! mpegvideoparse"};
const Container kTransport{"mpeg2_transport_720x576.ts", "tsdemux ! queue ! mpegvideoparse"};

// `decoder` between the container's parser and a luma-only app sink.
std::string Pipeline(const Container& c, const std::string& decoder, const std::string& sink = "") {
  return "filesrc location=" + TestStreamPath(c.stream) + " ! " + c.demux + " ! " + decoder +
         " ! videoconvert ! video/x-raw,format=GRAY8 ! " +
         (sink.empty() ? "appsink name=out sync=false" : sink);
}

// One picture as the sink saw it: its time and its luma plane.
struct Shot {
  GstClockTime pts = GST_CLOCK_TIME_NONE;
  std::vector<uint8_t> luma;
};

double Psnr(const Shot& a, const Shot& b) {
  if (a.luma.size() != b.luma.size() || a.luma.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.luma.size(); ++i) {
    const double d = double(a.luma[i]) - double(b.luma[i]);
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(a.luma.size()) / sum);
}

// A pipeline driven the way a player drives it, paused unless told.
class Player {
 public:
  explicit Player(const std::string& description) {
    InitGstForTests();
    pipeline_ = gst_parse_launch(description.c_str(), nullptr);
    if (pipeline_) sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    // playbin takes its video sink in only when it starts.
    if (pipeline_ && !sink_ && g_object_class_find_property(G_OBJECT_GET_CLASS(pipeline_), "video-sink")) {
      GstElement* videoSink = nullptr;
      g_object_get(pipeline_, "video-sink", &videoSink, nullptr);
      if (videoSink && GST_IS_BIN(videoSink)) sink_ = gst_bin_get_by_name(GST_BIN(videoSink), "out");
      if (videoSink) gst_object_unref(videoSink);
    }
    if (!sink_) return;
    // The sink blocks each buffer it prerolls in its chain, so the last one
    // to enter is the picture on show while paused.
    GstPad* pad = gst_element_get_static_pad(sink_, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, Arrived, this, nullptr);
    gst_object_unref(pad);
  }
  ~Player() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (sink_) gst_object_unref(sink_);
    gst_object_unref(pipeline_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool Pause() {
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    return Wait(GST_MESSAGE_ASYNC_DONE);
  }
  bool Seek(double rate, GstSeekFlags flags, GstClockTime start,
            GstClockTime stop = GST_CLOCK_TIME_NONE) {
    const bool sent = gst_element_seek(
        pipeline_, rate, GST_FORMAT_TIME, static_cast<GstSeekFlags>(flags | GST_SEEK_FLAG_FLUSH),
        GST_SEEK_TYPE_SET, start, stop == GST_CLOCK_TIME_NONE ? GST_SEEK_TYPE_NONE : GST_SEEK_TYPE_SET,
        stop);
    return sent && Wait(GST_MESSAGE_ASYNC_DONE);
  }
  // Steps `count` pictures while paused.
  bool Step(guint64 count) {
    if (!gst_element_send_event(pipeline_,
                                gst_event_new_step(GST_FORMAT_BUFFERS, count, 1.0, TRUE, FALSE)))
      return false;
    return Wait(GST_MESSAGE_ASYNC_DONE);
  }
  // The picture the sink holds now.
  Shot Current() {
    std::lock_guard guard(lock_);
    return last_;
  }
  // Plays to the end; every picture the sink renders, in order.
  std::vector<Shot> PlayToEnd() {
    std::vector<Shot> shots;
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 20 * GST_SECOND)) {
      shots.push_back(FromSample(sample));
      gst_sample_unref(sample);
    }
    return shots;
  }
  bool Valid() const { return pipeline_ && sink_; }
  GstElement* Element() const { return pipeline_; }

 private:
  static GstPadProbeReturn Arrived(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<Player*>(data);
    Shot shot = FromBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
    std::lock_guard guard(self->lock_);
    self->last_ = std::move(shot);
    return GST_PAD_PROBE_OK;
  }
  static Shot FromSample(GstSample* sample) { return FromBuffer(gst_sample_get_buffer(sample)); }
  static Shot FromBuffer(GstBuffer* buffer) {
    Shot shot;
    shot.pts = GST_BUFFER_PTS(buffer);
    shot.luma = BufferBytes(buffer);
    return shot;
  }
  bool Wait(GstMessageType type) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, static_cast<GstMessageType>(type | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (!message) return false;
    const bool ok = GST_MESSAGE_TYPE(message) == type;
    gst_message_unref(message);
    return ok;
  }

  GstElement* pipeline_ = nullptr;
  GstElement* sink_ = nullptr;
  std::mutex lock_;
  Shot last_;
};

constexpr GstSeekFlags kAccurate = GST_SEEK_FLAG_ACCURATE;
constexpr GstSeekFlags kKeyUnit = GST_SEEK_FLAG_KEY_UNIT;

// Pause, then accurate and key-unit seeks forward and back, each followed
// by steps of one picture: the picture shown after every move.
std::vector<Shot> SeekAndStepScript(const std::string& description) {
  Player player(description);
  std::vector<Shot> shots;
  if (!player.Valid() || !player.Pause()) return shots;
  shots.push_back(player.Current());
  struct Move {
    GstSeekFlags flags;
    GstClockTime target;
  };
  const Move moves[] = {{kAccurate, 1700 * GST_MSECOND},
                        {kKeyUnit, 2300 * GST_MSECOND},
                        {kAccurate, 500 * GST_MSECOND},
                        {kAccurate, 3100 * GST_MSECOND}};
  for (const Move& move : moves) {
    if (!player.Seek(1.0, move.flags, move.target)) return shots;
    shots.push_back(player.Current());
    for (int step = 0; step < 5; ++step) {
      if (!player.Step(1)) return shots;
      shots.push_back(player.Current());
    }
  }
  return shots;
}

void ExpectSameShots(const std::vector<Shot>& ours, const std::vector<Shot>& stock) {
  ASSERT_EQ(ours.size(), stock.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].pts, stock[i].pts) << "shot " << i;
    EXPECT_GE(Psnr(ours[i], stock[i]), 40.0) << "shot " << i;
  }
}

class Containers : public ::testing::TestWithParam<Container> {};

TEST_P(Containers, SeeksAndStepsShowWhatTheStockDecoderShows) {
  const std::vector<Shot> stock = SeekAndStepScript(Pipeline(GetParam(), kStock));
  ASSERT_EQ(stock.size(), 25u) << "the stock decoder runs the whole script";
  ExpectSameShots(SeekAndStepScript(Pipeline(GetParam(), kKovalmo)), stock);
}

INSTANTIATE_TEST_SUITE_P(KovalmoPlayback, Containers,
                         ::testing::Values(kElementary, kProgram, kTransport),
                         [](const auto& param) {
                           return std::string(param.param.demux).substr(0, 6) == "mpegvi"
                                      ? std::string("Elementary")
                                      : std::string(param.param.demux).substr(0, 2) == "ts"
                                            ? std::string("Transport")
                                            : std::string("Program");
                         });

// Plays from `start` at `rate` to the end; the times of the pictures.
std::vector<GstClockTime> PlayTimes(const std::string& description, double rate,
                                    GstClockTime start) {
  std::vector<GstClockTime> times;
  Player player(description);
  if (!player.Valid() || !player.Pause() || !player.Seek(rate, kAccurate, start)) return times;
  for (const Shot& shot : player.PlayToEnd()) times.push_back(shot.pts);
  return times;
}

struct RateCase {
  Container container;
  double rate;
  GstClockTime start;
};

class Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(Rates, PlayLikeTheStockDecoderWithRisingTimes) {
  const RateCase& c = GetParam();
  const std::vector<GstClockTime> stock = PlayTimes(Pipeline(c.container, kStock), c.rate, c.start);
  ASSERT_GE(stock.size(), 2u);
  const std::vector<GstClockTime> ours = PlayTimes(Pipeline(c.container, kKovalmo), c.rate, c.start);
  EXPECT_EQ(ours, stock);
  for (size_t i = 1; i < ours.size(); ++i) EXPECT_GT(ours[i], ours[i - 1]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(
    KovalmoPlayback, Rates,
    ::testing::Values(RateCase{kElementary, 2.0, 0}, RateCase{kElementary, 0.5, 300 * GST_MSECOND},
                      // Near the end the stream still plays out what is left.
                      RateCase{kElementary, 1.0, 1000 * GST_MSECOND},
                      RateCase{kProgram, 2.0, 1000 * GST_MSECOND}, RateCase{kProgram, 0.5, 0},
                      RateCase{kTransport, 2.0, 0}, RateCase{kTransport, 0.5, 2000 * GST_MSECOND}));

// Matroska flags a discontinuity on buffers whose times jump back (B
// pictures follow their references); the last slice of the picture before
// each such buffer is still whole and must be decoded.
class Matroska : public ::testing::TestWithParam<const char*> {};

TEST_P(Matroska, EveryPictureIsWhatTheStockDecoderShows) {
  const Container mkv{GetParam(), "matroskademux ! mpegvideoparse"};
  const std::vector<Shot> stock = Player(Pipeline(mkv, kStock)).PlayToEnd();
  ASSERT_EQ(stock.size(), 25u) << "the stock decoder shows every picture";
  ExpectSameShots(Player(Pipeline(mkv, kKovalmo)).PlayToEnd(), stock);
}

INSTANTIATE_TEST_SUITE_P(KovalmoPlayback, Matroska,
                         ::testing::Values("mpeg1_grey_matroska_320x240.mkv", "mpeg2_grey_matroska_320x240.mkv"),
                         [](const auto& param) {
                           return std::string(param.param).substr(0, 5) == "mpeg1" ? std::string("Mpeg1")
                                                                                  : std::string("Mpeg2");
                         });

// Counts the buffers that reach the element named "out" in a run to the end.
// Plays `description` to its end once, then again after taking the pipeline
// back to each state of `between`; the pictures that reached "out" in each
// run (0 for a run that did not end).
std::vector<size_t> PicturesPerRun(const std::string& description,
                                   const std::vector<GstState>& between = {}) {
  InitGstForTests();
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  if (!pipeline) return {};
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  std::atomic<size_t> count{0};
  GstPad* pad = gst_element_get_static_pad(out, "sink");
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        ++*static_cast<std::atomic<size_t>*>(data);
        return GST_PAD_PROBE_OK;
      },
      &count, nullptr);
  gst_object_unref(pad);
  gst_object_unref(out);
  GstBus* bus = gst_element_get_bus(pipeline);
  std::vector<size_t> runs;
  for (size_t run = 0; run <= between.size(); ++run) {
    if (run > 0) {
      gst_element_set_state(pipeline, between[run - 1]);
      gst_element_get_state(pipeline, nullptr, nullptr, GST_CLOCK_TIME_NONE);
    }
    count = 0;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool eos = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    runs.push_back(eos ? count.load() : 0);
  }
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return runs;
}

size_t PicturesThrough(const std::string& description) {
  const std::vector<size_t> runs = PicturesPerRun(description);
  return runs.empty() ? 0 : runs[0];
}

std::string ThirtyPictures(const std::string& tail) {
  return "filesrc location=" + TestStreamPath(kElementary.stream) + " ! mpegvideoparse ! kovalmo ! " + tail;
}

TEST(KovalmoPlayback, ConsumersThatHoldBuffersGetEveryPicture) {
  EXPECT_EQ(PicturesThrough(ThirtyPictures("queue ! fakesink name=out sync=true")), 30u);
  EXPECT_EQ(PicturesThrough(ThirtyPictures("queue max-size-buffers=0 max-size-time=0 "
                                           "max-size-bytes=0 ! fakesink name=out async=false "
                                           "sync=true")),
            30u);

  const fs::path file = fs::temp_directory_path() / ("kovalmo-pictures-" + std::to_string(getpid()));
  EXPECT_EQ(PicturesThrough(ThirtyPictures("filesink name=out location=" + file.string())), 30u);
  EXPECT_EQ(fs::file_size(file), 30u * 352 * 288 * 2);
  fs::remove(file);
}

TEST(KovalmoPlayback, SlowlyReadAppSinkGetsEveryPicture) {
  Player player(ThirtyPictures("appsink name=out sync=false"));
  ASSERT_TRUE(player.Valid());
  gst_element_set_state(player.Element(), GST_STATE_PLAYING);
  size_t pictures = 0;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(player.Element()), "out");
  while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND)) {
    ++pictures;
    gst_sample_unref(sample);
    g_usleep(20000);
  }
  EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
  gst_object_unref(sink);
  EXPECT_EQ(pictures, 30u);
}

// A stopped pipeline loses its negotiated caps; playing it again must
// announce the format anew, as the stock decoder does.
TEST(KovalmoPlayback, PlaysAgainAfterStoppingToReadyOrNull) {
  for (const char* decoder : {kKovalmo, kStock}) {
    const std::vector<size_t> runs =
        PicturesPerRun("filesrc location=" + TestStreamPath(kElementary.stream) + " ! mpegvideoparse ! " +
                           decoder + " ! fakesink name=out sync=false",
                       {GST_STATE_READY, GST_STATE_NULL});
    EXPECT_EQ(runs, (std::vector<size_t>{30, 30, 30})) << decoder;
  }
}

// The caps fields a player reads, as the stock decoder announces them.
std::string AnnouncedCaps(const std::string& stream, const std::string& decoder) {
  InitGstForTests();
  const std::string description = "filesrc location=" + TestStreamPath(stream) +
                                  " ! mpegvideoparse ! " + decoder + " ! fakesink name=out";
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  if (!pipeline) return "";
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  gst_element_get_state(pipeline, nullptr, nullptr, 20 * GST_SECOND);
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  GstPad* pad = gst_element_get_static_pad(out, "sink");
  GstCaps* caps = gst_pad_get_current_caps(pad);
  std::string fields;
  if (caps) {
    GstStructure* s = gst_structure_copy(gst_caps_get_structure(caps, 0));
    // The pixel layout and colour description differ by design.
    gst_structure_remove_fields(s, "format", "colorimetry", nullptr);
    gchar* text = gst_structure_to_string(s);
    fields = text;
    g_free(text);
    gst_structure_free(s);
    gst_caps_unref(caps);
  }
  gst_object_unref(pad);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return fields;
}

// Each picture's field flags: interlaced, top field first, repeated field.
std::vector<guint> FieldFlags(const std::string& stream, const std::string& decoder) {
  const PipelineRun run = RunPipeline("filesrc location=" + TestStreamPath(stream) + " ! mpegvideoparse ! " +
                                      decoder + " ! appsink name=out sync=false");
  EXPECT_TRUE(run.error.empty()) << decoder << ": " << run.error;
  std::vector<guint> flags;
  for (const Frame& frame : run.frames)
    flags.push_back(frame.flags & (GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF |
                                   GST_VIDEO_BUFFER_FLAG_RFF));
  return flags;
}

class Caps : public ::testing::TestWithParam<const char*> {};

TEST_P(Caps, SizeAspectRateSitingAndInterlacingAreTheStockDecoders) {
  const std::string stock = AnnouncedCaps(GetParam(), kStock);
  ASSERT_FALSE(stock.empty());
  EXPECT_EQ(AnnouncedCaps(GetParam(), kKovalmo), stock);
  const std::vector<guint> stockFlags = FieldFlags(GetParam(), kStock);
  ASSERT_FALSE(stockFlags.empty());
  EXPECT_EQ(FieldFlags(GetParam(), kKovalmo), stockFlags);
}

INSTANTIATE_TEST_SUITE_P(KovalmoPlayback, Caps,
                         ::testing::Values("mpeg2_1920x1080.m2v", "mpeg2_interlaced_720x576.m2v",
                                           "mpeg2_options_720x480.m2v", "mpeg2enc_dvd_720x576.m2v",
                                           "mpeg1_vcd_352x240.m1v", "mpeg2_wide_720x576.m2v",
                                           "mpeg1_ccir_352x288.m1v"));

// `stream` with every unit of start code `code` changed by `patch` (given
// the bytes after the start code), written to a temporary file.
fs::path Patched(const std::string& stream, uint8_t code, void (*patch)(uint8_t* unit)) {
  std::vector<uint8_t> bytes = ReadTestStream(stream);
  for (size_t i = 0; i + 8 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code)
      patch(&bytes[i + 4]);
  const fs::path file = fs::temp_directory_path() /
                        ("kovalmo-refused-" + std::to_string(getpid()) + "-" + std::to_string(code));
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  return file;
}

TEST(KovalmoPlayback, RefusedSequencesPostAnError) {
  struct Case {
    fs::path file;
    const char* says;
  };
  const Case cases[] = {
      // Sequence headers saying 2048x1152, beyond the largest supported size.
      {Patched("mpeg2_progressive_352x288.m2v", 0xB3,
               [](uint8_t* unit) {
                 unit[0] = 0x80;
                 unit[1] = 0x04;
                 unit[2] = 0x80;
               }),
       "2048x1152"},
      // Sequence extensions saying 4:2:2 (chroma_format 2).
      {Patched("mpeg2_progressive_352x288.m2v", 0xB5,
               [](uint8_t* unit) {
                 if ((unit[0] >> 4) == 1) unit[1] = static_cast<uint8_t>((unit[1] & ~0x06) | 0x04);
               }),
       "extension"},
  };
  for (const Case& c : cases) {
    const PipelineRun run = RunPipeline("filesrc location=" + c.file.string() +
                                        " ! mpegvideoparse ! kovalmo ! appsink name=out sync=false");
    fs::remove(c.file);
    EXPECT_FALSE(run.eos) << c.says;
    EXPECT_NE(run.error.find(c.says), std::string::npos) << run.error;
    EXPECT_TRUE(run.frames.empty()) << c.says;
  }
}

// Plays an elementary stream of `pictures` at 25 Hz backwards from its end.
struct BackwardsCase {
  const char* stream;
  int pictures;
  friend void PrintTo(const BackwardsCase& c, std::ostream* out) { *out << c.stream; }
};

std::vector<Shot> PlayBackwards(const BackwardsCase& c, const std::string& decoder) {
  Player player(Pipeline(Container{c.stream, "mpegvideoparse"}, decoder));
  if (!player.Valid() || !player.Pause()) return {};
  if (!player.Seek(-1.0, kAccurate, 0, static_cast<GstClockTime>(c.pictures) * 40 * GST_MSECOND))
    return {};
  return player.PlayToEnd();
}

class Backwards : public ::testing::TestWithParam<BackwardsCase> {};

TEST_P(Backwards, ElementaryStreamPlaysGroupByGroupWithFallingTimes) {
  // The stock decoder cannot show the B pictures that open a group
  // predicted from the group before, and it stamps the rest of such a group
  // as if they had not been there. So each picture is checked against the
  // picture the stock decoder shows at that time in forward play.
  const std::vector<Shot> stockBackwards = PlayBackwards(GetParam(), kStock);
  ASSERT_GE(stockBackwards.size(), 5u);
  Player forwardPlayer(Pipeline(Container{GetParam().stream, "mpegvideoparse"}, kStock));
  const std::vector<Shot> forward = forwardPlayer.PlayToEnd();
  ASSERT_EQ(forward.size(), static_cast<size_t>(GetParam().pictures));

  const std::vector<Shot> ours = PlayBackwards(GetParam(), kKovalmo);
  EXPECT_EQ(ours.size(), forward.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(ours[i].pts, ours[i - 1].pts) << "picture " << i;
    }
    const auto same = std::find_if(forward.begin(), forward.end(),
                                   [&](const Shot& shot) { return shot.pts == ours[i].pts; });
    ASSERT_NE(same, forward.end()) << "picture " << i << " at " << ours[i].pts;
    EXPECT_GE(Psnr(ours[i], *same), 40.0) << "picture " << i << " at " << ours[i].pts;
  }
}

// Closed groups; open groups whose last B picture is the stream's last;
// open groups longer than the pictures held decoded at once.
INSTANTIATE_TEST_SUITE_P(KovalmoPlayback, Backwards,
                         ::testing::Values(BackwardsCase{"mpeg2_gops_352x288.m2v", 30},
                                           BackwardsCase{"mpeg2_progressive_352x288.m2v", 12},
                                           BackwardsCase{"mpeg2_long_groups_1024x576.m2v", 75}));

// Backwards play of a Matroska clip of open twelve-picture groups with B
// pictures, each picture a flat grey numbered by its luma (16 + 4 n).
const Container kGreyMatroska{"mpeg2_grey_matroska_320x240.mkv", "matroskademux ! mpegvideoparse"};
constexpr int kGreyPictures = 25;

int PictureNumber(const Shot& shot) {
  if (shot.luma.empty()) return -1;
  double sum = 0;
  for (uint8_t v : shot.luma) sum += v;
  return static_cast<int>(std::lround((sum / double(shot.luma.size()) - 16.0) / 4.0));
}

std::vector<int> Numbers(const std::vector<Shot>& shots) {
  std::vector<int> numbers;
  for (const Shot& shot : shots) numbers.push_back(PictureNumber(shot));
  return numbers;
}

std::vector<int> Countdown(int from) {
  std::vector<int> numbers;
  for (int n = from; n >= 0; --n) numbers.push_back(n);
  return numbers;
}

// Whether `part` is `whole` with some entries left out.
bool IsSubsequence(const std::vector<int>& part, const std::vector<int>& whole) {
  size_t at = 0;
  for (int n : whole) {
    if (at < part.size() && part[at] == n) ++at;
  }
  return at == part.size();
}

struct BackwardsRun {
  double rate;
  int lastPicture;  // the picture at the segment's stop; -1: from the end
  bool playbin;     // else the demuxer, parser and decoder alone
  friend void PrintTo(const BackwardsRun& r, std::ostream* out) {
    *out << "rate" << r.rate << "_from_" << (r.lastPicture < 0 ? std::string("end") : std::to_string(r.lastPicture))
         << (r.playbin ? "_playbin" : "");
  }
};

// Video only through playbin, which picks the decoder by rank.
std::string PlaybinPipeline(const Container& c) {
  return "playbin flags=1 uri=file://" + TestStreamPath(c.stream) +
         " video-sink=\"videoconvert ! video/x-raw,format=GRAY8 ! appsink name=out sync=false\"";
}

// Ranks Kovalmo below every decoder while it lives, so that playbin picks
// the stock one.
class KovalmoRankedOut {
 public:
  KovalmoRankedOut() : feature_(gst_registry_lookup_feature(gst_registry_get(), kKovalmo)) {
    if (!feature_) return;
    rank_ = gst_plugin_feature_get_rank(feature_);
    gst_plugin_feature_set_rank(feature_, GST_RANK_NONE);
  }
  ~KovalmoRankedOut() {
    if (!feature_) return;
    gst_plugin_feature_set_rank(feature_, rank_);
    gst_object_unref(feature_);
  }
  KovalmoRankedOut(const KovalmoRankedOut&) = delete;
  KovalmoRankedOut& operator=(const KovalmoRankedOut&) = delete;

 private:
  GstPluginFeature* feature_;
  guint rank_ = 0;
};

class BackwardsThroughDemuxer : public ::testing::TestWithParam<BackwardsRun> {};

// Every picture down to the first, once each, each at the time it has in
// forward play; the stock decoder on the same script shows a part of them
// in the same order (it drops the B pictures that open a group). Every
// third picture of the clip is a reference picture; the segments end at
// one, as the B pictures before a segment's end are predicted from a
// reference picture after it, which the demuxer does not send.
TEST_P(BackwardsThroughDemuxer, ShowsEveryPictureOnceWithItsForwardTime) {
  Player forwardPlayer(Pipeline(kGreyMatroska, kStock));
  const std::vector<Shot> forward = forwardPlayer.PlayToEnd();
  ASSERT_EQ(Numbers(forward), [] {
    std::vector<int> all = Countdown(kGreyPictures - 1);
    std::reverse(all.begin(), all.end());
    return all;
  }());
  const BackwardsRun& run = GetParam();
  const int last = run.lastPicture < 0 ? kGreyPictures - 1 : run.lastPicture;
  const GstClockTime stop =
      run.lastPicture < 0 ? GST_CLOCK_TIME_NONE : forward[size_t(last)].pts + 20 * GST_MSECOND;
  const auto play = [&](const char* decoder) {
    std::optional<KovalmoRankedOut> rankedOut;
    if (run.playbin && decoder == kStock) rankedOut.emplace();
    Player player(run.playbin ? PlaybinPipeline(kGreyMatroska) : Pipeline(kGreyMatroska, decoder));
    if (!player.Valid() || !player.Pause() || !player.Seek(run.rate, kAccurate, 0, stop))
      return std::vector<Shot>{};
    return player.PlayToEnd();
  };
  const std::vector<Shot> ours = play(kKovalmo);
  ASSERT_EQ(Numbers(ours), Countdown(last));
  for (const Shot& shot : ours) EXPECT_EQ(shot.pts, forward[size_t(PictureNumber(shot))].pts);
  const std::vector<int> stock = Numbers(play(kStock));
  // At least the reference pictures.
  EXPECT_GE(stock.size(), size_t(last / 3 + 1));
  EXPECT_TRUE(IsSubsequence(stock, Countdown(last))) << ::testing::PrintToString(stock);
}

INSTANTIATE_TEST_SUITE_P(KovalmoPlayback, BackwardsThroughDemuxer,
                         ::testing::Values(BackwardsRun{-1.0, -1, false}, BackwardsRun{-1.0, 15, false},
                                           BackwardsRun{-2.0, 12, false}, BackwardsRun{-0.5, 9, false},
                                           BackwardsRun{-1.0, -1, true}, BackwardsRun{-1.0, 15, true}));

// AVI's times follow the stream order: they tell nothing of which B
// pictures lie beyond a reference picture, and every picture is shown. (The
// AVI demuxer does not send the first group backwards, whichever decoder
// follows, so the countdown may end early.)
TEST(BackwardsSteps, AviShowsEveryPictureInOrder) {
  Player player(Pipeline(Container{"mpeg2_grey_avi_320x240.avi", "avidemux ! mpegvideoparse"}, kKovalmo));
  ASSERT_TRUE(player.Valid() && player.Pause());
  ASSERT_TRUE(player.Seek(-1.0, kAccurate, 0, kGreyPictures * 40 * GST_MSECOND));
  std::vector<int> numbers = Numbers(player.PlayToEnd());
  ASSERT_GE(numbers.size(), 12u);
  std::vector<int> expected = Countdown(kGreyPictures - 1);
  expected.resize(numbers.size());
  EXPECT_EQ(numbers, expected);
}

struct StopRun {
  Container container;
  int first;  // the picture the segment starts at
  int last;   // the picture at the segment's stop
  int shown;  // the last picture shown
  friend void PrintTo(const StopRun& r, std::ostream* out) {
    *out << r.container.stream << "_" << r.first << "_to_" << r.last;
  }
};

class ForwardToStop : public ::testing::TestWithParam<StopRun> {};

// A segment that stops inside a group. The Matroska demuxer leaves out the
// reference picture after the stop but sends the B pictures before it,
// which are predicted from that one: they are not shown (the stock decoder
// shows them from the wrong references, and the last reference picture
// after them). The parser sends everything and the sink cuts at the stop.
// Every picture shown is the right one, once, at its own time.
TEST_P(ForwardToStop, ShowsEachPictureUpToTheStopOnce) {
  const StopRun& run = GetParam();
  Player forwardPlayer(Pipeline(run.container, kStock));
  const std::vector<Shot> forward = forwardPlayer.PlayToEnd();
  ASSERT_EQ(forward.size(), size_t(kGreyPictures));
  const auto play = [&](const char* decoder) {
    Player player(Pipeline(run.container, decoder));
    if (!player.Valid() || !player.Pause() ||
        !player.Seek(1.0, kAccurate, forward[size_t(run.first)].pts, forward[size_t(run.last)].pts + 20 * GST_MSECOND))
      return std::vector<Shot>{};
    return player.PlayToEnd();
  };
  std::vector<int> expected;
  for (int n = run.first; n <= run.shown; ++n) expected.push_back(n);
  const std::vector<Shot> ours = play(kKovalmo);
  const std::vector<int> stock = Numbers(play(kStock));
  ASSERT_EQ(Numbers(ours), expected) << "stock: " << ::testing::PrintToString(stock);
  for (const Shot& shot : ours) EXPECT_EQ(shot.pts, forward[size_t(PictureNumber(shot))].pts);
  // The stock decoder shows at least these, in the same order.
  EXPECT_TRUE(IsSubsequence(expected, stock)) << ::testing::PrintToString(stock);
}

const Container kGreyElementary{"mpeg2_grey_320x240.m2v", "mpegvideoparse"};
const Container kGreyMpeg1Matroska{"mpeg1_grey_matroska_320x240.mkv", "matroskademux ! mpegvideoparse"};

// Every third picture is a reference picture: 9, 12, 15.
INSTANTIATE_TEST_SUITE_P(KovalmoPlayback, ForwardToStop,
                         ::testing::Values(StopRun{kGreyMatroska, 8, 12, 12}, StopRun{kGreyMatroska, 8, 11, 9},
                                           StopRun{kGreyMatroska, 0, 13, 12}, StopRun{kGreyMpeg1Matroska, 8, 11, 9},
                                           StopRun{kGreyElementary, 8, 11, 11},
                                           StopRun{kGreyElementary, 0, 13, 13}));

// Paused backwards, each step shows the picture before, also across the
// starts of groups whose B pictures are predicted from the group before;
// then forward play resumes from where the steps ended.
TEST(BackwardsSteps, StepFromPictureToPictureThenPlayForwardAgain) {
  Player forwardPlayer(Pipeline(kGreyMatroska, kStock));
  const std::vector<Shot> forward = forwardPlayer.PlayToEnd();
  ASSERT_EQ(forward.size(), size_t(kGreyPictures));
  Player player(Pipeline(kGreyMatroska, kKovalmo));
  ASSERT_TRUE(player.Valid() && player.Pause());
  ASSERT_TRUE(player.Seek(-1.0, kAccurate, 0, forward[15].pts + 20 * GST_MSECOND));
  std::vector<int> shown{PictureNumber(player.Current())};
  for (int step = 0; step < 7; ++step) {
    ASSERT_TRUE(player.Step(1)) << "step " << step;
    shown.push_back(PictureNumber(player.Current()));
  }
  EXPECT_EQ(shown, (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8}));
  ASSERT_TRUE(player.Seek(1.0, kAccurate, forward[8].pts, forward.back().pts + 40 * GST_MSECOND));
  EXPECT_EQ(PictureNumber(player.Current()), 8);
  EXPECT_EQ(Numbers(player.PlayToEnd()), [] {
    std::vector<int> rest = Countdown(kGreyPictures - 1);
    rest.resize(rest.size() - 8);
    std::reverse(rest.begin(), rest.end());
    return rest;
  }());
}

}  // namespace
}  // namespace kovalmo::gst::test
