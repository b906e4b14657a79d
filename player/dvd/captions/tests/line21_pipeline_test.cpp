// The "Line 21 Decoder" between Kovalmo and a sink: an MPEG-2 stream whose
// pictures carry DVD caption user data (a pop-on caption on row 15, later
// erased) goes through kovalmo, its "Line21Out" feeding the element.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder/tests/test_streams.h"
#include "filter/gst/tests/gst_test_support.h"
#include "filter/subpicture/tests/caption_stream.h"
#include "player/dvd/captions/line21_element.h"

namespace solvanta::captions {
namespace {

namespace fs = std::filesystem;
using kovalmo::gst::test::PipelineRun;
using kovalmo::gst::test::RunPipeline;

constexpr int kWidth = 352, kHeight = 288;
constexpr char kStream[] = "mpeg2_gops_352x288.m2v";  // 30 pictures at 25 Hz

uint8_t Odd(uint8_t b) { return static_cast<uint8_t>(__builtin_parity(b) ? b : b | 0x80); }

// A DVD caption block with one group (field 1 pair, empty field 2) per pair.
std::vector<uint8_t> Block(const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
  std::vector<uint8_t> block = {'C', 'C', 0x01, 0xF8, static_cast<uint8_t>(0x80 | (pairs.size() << 1))};
  for (const auto& [a, b] : pairs) block.insert(block.end(), {0xFF, Odd(a), Odd(b), 0xFE, 0x80, 0x80});
  return block;
}

// Pop-on "HELLO" on row 15 in the first picture's block, erased by the
// block of the twentieth picture; the others carry padding only.
fs::path CaptionedStream() {
  std::vector<std::vector<uint8_t>> blocks(30, Block({{0, 0}}));
  blocks[0] = Block({{0x14, 0x20},
                     {0x14, 0x20},
                     {0x14, 0x2E},
                     {0x14, 0x2E},
                     {0x14, 0x60},
                     {0x14, 0x60},
                     {'H', 'E'},
                     {'L', 'L'},
                     {'O', 0},
                     {0x14, 0x2F},
                     {0x14, 0x2F}});
  blocks[20] = Block({{0x14, 0x2C}, {0x14, 0x2C}});
  const std::vector<uint8_t> stream = kovalmo::test::WithUserData(ReadTestStream(kStream), blocks);
  const fs::path file = fs::temp_directory_path() / ("line21-captions-" + std::to_string(getpid()) + ".m2v");
  FILE* out = std::fopen(file.c_str(), "wb");
  EXPECT_TRUE(out);
  if (out) {
    std::fwrite(stream.data(), 1, stream.size(), out);
    std::fclose(out);
  }
  return file;
}

class Line21Pipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kovalmo::gst::test::InitGstForTests();
    ASSERT_TRUE(RegisterLine21Decoder());
    file_ = new fs::path(CaptionedStream());
  }
  static void TearDownTestSuite() {
    fs::remove(*file_);
    delete file_;
  }
  static PipelineRun Run(const std::string& middle) {
    const PipelineRun run =
        RunPipeline("filesrc location=" + file_->string() + " ! mpegvideoparse ! kovalmo name=k ! " + middle +
                    " ! appsink name=out sync=false");
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(run.eos);
    EXPECT_EQ(run.frames.size(), 30u);
    return run;
  }
  static fs::path* file_;
};
fs::path* Line21Pipeline::file_ = nullptr;

// Luma rows (YUY2) in which two pictures differ.
std::vector<int> DifferingRows(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<int> rows;
  if (a.size() != b.size() || a.size() != static_cast<size_t>(kWidth * kHeight * 2)) return {-1};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>((y * kWidth + x) * 2);
      if (a[i] != b[i]) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST_F(Line21Pipeline, ServiceOffLeavesThePicturesAsKovalmoMadeThem) {
  const PipelineRun plain = Run("identity");
  const PipelineRun off = Run(std::string(kLine21DecoderElement) + " name=cc k.Line21Out ! cc.line21_sink cc.");
  ASSERT_EQ(plain.frames.size(), off.frames.size());
  for (size_t i = 0; i < plain.frames.size(); ++i) EXPECT_TRUE(plain.frames[i].bytes == off.frames[i].bytes) << i;
}

TEST_F(Line21Pipeline, CaptionShowsOnItsRowUntilErased) {
  const PipelineRun off = Run("identity");
  const PipelineRun on =
      Run(std::string(kLine21DecoderElement) + " name=cc service-on=true k.Line21Out ! cc.line21_sink cc.");
  ASSERT_EQ(off.frames.size(), on.frames.size());
  // Eleven pairs at 30 a second behind pictures at 25: the caption is
  // complete after about nine pictures. Each block between brings one more
  // (padding) pair, used at 30 a second but coming at 25, so the erase of
  // the block of picture 20 comes at about picture 26.
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(DifferingRows(off.frames[i].bytes, on.frames[i].bytes).empty()) << i;
  for (size_t i = 25; i < 30; ++i) EXPECT_TRUE(DifferingRows(off.frames[i].bytes, on.frames[i].bytes).empty()) << i;
  // Row 15 of the fifteen rows that fill the middle 80 % of the height:
  // the last fifteenth of that band, give or take the box's edges.
  const int bandBottom = kHeight / 2 + kHeight * 4 / 10;
  const int rowHeight = kHeight * 8 / 10 / 15;
  for (size_t i = 12; i < 18; ++i) {
    const std::vector<int> rows = DifferingRows(off.frames[i].bytes, on.frames[i].bytes);
    ASSERT_FALSE(rows.empty()) << "picture " << i << " shows no caption";
    EXPECT_GE(rows.front(), bandBottom - 2 * rowHeight) << i;
    EXPECT_LE(rows.back(), bandBottom + rowHeight / 2) << i;
  }
}

// The service turned on while a caption stands: the caption shows at once,
// since the decoder kept up with the pairs while it drew nothing.
TEST_F(Line21Pipeline, TurnedOnWhileACaptionStandsShowsIt) {
  const PipelineRun off = Run("identity");
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      ("filesrc location=" + file_->string() + " ! mpegvideoparse ! kovalmo name=k ! " + kLine21DecoderElement +
       " name=cc k.Line21Out ! cc.line21_sink cc. ! appsink name=out sync=false")
          .c_str(),
      &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  GstElement* cc = gst_bin_get_by_name(GST_BIN(pipeline), "cc");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  std::vector<kovalmo::gst::test::Frame> frames;
  kovalmo::gst::test::CollectFrames(sink, &frames);
  // Turned on from the streaming thread just before picture 14 reaches it.
  GstPad* in = gst_element_get_static_pad(cc, kLine21VideoSinkPad);
  struct Count {
    GstElement* cc;
    int pictures = 0;
  } count{cc};
  gst_pad_add_probe(
      in, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        auto* c = static_cast<Count*>(data);
        if (c->pictures++ == 14) g_object_set(c->cc, kLine21ServiceProperty, TRUE, nullptr);
        return GST_PAD_PROBE_OK;
      },
      &count, nullptr);
  gst_object_unref(in);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  ASSERT_TRUE(message);
  EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS);
  gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(cc);
  gst_object_unref(pipeline);

  ASSERT_EQ(frames.size(), off.frames.size());
  for (size_t i = 0; i < 14; ++i) EXPECT_TRUE(DifferingRows(off.frames[i].bytes, frames[i].bytes).empty()) << i;
  for (size_t i = 14; i < 18; ++i) EXPECT_FALSE(DifferingRows(off.frames[i].bytes, frames[i].bytes).empty()) << i;
}

// A flushing seek is a jump: the caption of the place left goes with it.
// The sink keeps time here so that the seek comes while the caption stands.
TEST_F(Line21Pipeline, JumpClearsTheCaption) {
  const PipelineRun off = Run("identity");
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      ("filesrc location=" + file_->string() + " ! mpegvideoparse ! kovalmo name=k ! " + kLine21DecoderElement +
       " name=cc service-on=true k.Line21Out ! cc.line21_sink cc. ! appsink "
       "name=out sync=true")
          .c_str(),
      &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  std::vector<kovalmo::gst::test::Frame> frames;
  kovalmo::gst::test::CollectFrames(sink, &frames);
  // The seek comes once picture 14 is shown; the caption is erased about
  // eight pictures (0.3 s) later.
  std::atomic<int> shown{0};
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_add_probe(
      sinkPad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
        return GST_PAD_PROBE_OK;
      },
      &shown, nullptr);
  gst_object_unref(sinkPad);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  for (int i = 0; i < 1000 && shown < 15; ++i) g_usleep(10000);
  ASSERT_GE(shown, 15);
  ASSERT_TRUE(gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                      static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0));
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  ASSERT_TRUE(message);
  EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS);
  gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);

  // The pictures from the seek on start again at time 0.
  size_t restart = 1;
  while (restart < frames.size() && frames[restart].pts > frames[restart - 1].pts) ++restart;
  ASSERT_LT(restart, frames.size());
  ASSERT_GE(restart, 12u) << "the seek came before the caption showed";
  EXPECT_FALSE(DifferingRows(off.frames[restart - 1].bytes, frames[restart - 1].bytes).empty());
  ASSERT_GE(frames.size() - restart, 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_TRUE(DifferingRows(off.frames[i].bytes, frames[restart + i].bytes).empty()) << "after the seek " << i;
}

// Pictures the decoder skips (every second one here) do not hold the
// captions back: they keep to the pictures' times.
TEST_F(Line21Pipeline, SkippedPicturesDoNotDelayTheCaptions) {
  const PipelineRun off = Run("identity");
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      ("filesrc location=" + file_->string() + " ! mpegvideoparse ! kovalmo name=k ! " + kLine21DecoderElement +
       " name=cc service-on=true k.Line21Out ! cc.line21_sink cc. ! appsink "
       "name=out sync=false")
          .c_str(),
      &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  GstElement* kovalmo = gst_bin_get_by_name(GST_BIN(pipeline), "k");
  GstPad* videoOut = gst_element_get_static_pad(kovalmo, "Video Out");
  int pictures = 0;
  gst_pad_add_probe(
      videoOut, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        return (*static_cast<int*>(data))++ % 2 ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
      },
      &pictures, nullptr);
  gst_object_unref(videoOut);
  gst_object_unref(kovalmo);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  std::vector<kovalmo::gst::test::Frame> frames;
  kovalmo::gst::test::CollectFrames(sink, &frames);
  gst_object_unref(sink);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  ASSERT_TRUE(message);
  EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS);
  gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);

  // Kept pictures k are pictures 2k of the stream; the caption is complete
  // at about 0.4 s (eleven pairs) and erased at about 1.05 s (see above).
  ASSERT_EQ(frames.size(), 15u);
  for (size_t k = 0; k < 15; ++k) {
    const bool shows = !DifferingRows(off.frames[2 * k].bytes, frames[k].bytes).empty();
    if (k <= 3) {
      EXPECT_FALSE(shows) << "picture " << 2 * k;
    } else if (k >= 6 && k <= 9) {
      EXPECT_TRUE(shows) << "picture " << 2 * k;
    } else if (k >= 14) {
      EXPECT_FALSE(shows) << "picture " << 2 * k;
    }
  }
}

}  // namespace
}  // namespace solvanta::captions
