// The "kovalmo" element in real pipelines: decoding matches the decoder core
// with the YUY2 conversion, playbin picks it, seeking, lateness, the aspect
// message, the snapshot action and registration for the user.
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "decoder/decoder.h"
#include "decoder/demux/program_stream.h"
#include "decoder/dsp/cpu.h"
#include "decoder/tests/stream_builder.h"
#include "decoder/tests/test_streams.h"
#include "filter/gst/tests/gst_test_support.h"
#include "filter/subpicture/tests/caption_stream.h"
#include "filter/output/convert.h"

namespace kovalmo::gst::test {
namespace {

namespace fs = std::filesystem;

// The core decoder's shown pictures, each converted to YUY2 at its own size,
// decoded with the routines the element chooses by default.
std::vector<std::vector<uint8_t>> ReferencePictures(std::span<const uint8_t> elementary) {
  struct Sink : PictureSink {
    int DeliverStamped(DecodedPicture& picture) override {
      std::vector<uint8_t> out(static_cast<size_t>(picture.width * picture.height * 2));
      ConvertPicture(out, OutputGeometry{picture.width, picture.height}, picture, adjust);
      pictures.push_back(std::move(out));
      picture.deliveryStamp = static_cast<uint32_t>(pictures.size());
      return 0;
    }
    ColourAdjust adjust = MakeColourAdjust(ColourControls{});
    std::vector<std::vector<uint8_t>> pictures;
  } sink;
  auto decoder = std::make_unique<Decoder>();
  decoder->InitDecoder(DetectCpuFeatures());
  decoder->SetPictureSink(&sink);
  decoder->Feed(elementary);
  decoder->Flush();
  return std::move(sink.pictures);
}

std::vector<uint8_t> DemuxVideo(const std::vector<uint8_t>& programStream) {
  std::vector<uint8_t> video;
  ProgramStreamDemuxer demuxer(
      [&](std::span<const uint8_t> payload) { video.insert(video.end(), payload.begin(), payload.end()); });
  demuxer.Push(programStream);
  demuxer.Finish();
  return video;
}

void ExpectSamePictures(const PipelineRun& run, const std::vector<std::vector<uint8_t>>& expected) {
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_TRUE(run.eos);
  ASSERT_EQ(run.frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(run.frames[i].bytes.size(), expected[i].size()) << "picture " << i;
    EXPECT_TRUE(run.frames[i].bytes == expected[i]) << "picture " << i << " differs";
  }
  for (size_t i = 1; i < run.frames.size(); ++i)
    EXPECT_GT(run.frames[i].pts, run.frames[i - 1].pts) << "picture " << i;
}

class ElementaryStreams : public ::testing::TestWithParam<const char*> {};

TEST_P(ElementaryStreams, DecodeLikeTheCoreDecoder) {
  const std::string name = GetParam();
  const PipelineRun run = RunPipeline("filesrc location=" + TestStreamPath(name) +
                                      " ! mpegvideoparse ! kovalmo ! appsink name=out sync=false");
  ExpectSamePictures(run, ReferencePictures(ReadTestStream(name)));
  // 25 Hz streams: the first picture is at 0, the next a frame later.
  ASSERT_GE(run.frames.size(), 2u);
  EXPECT_EQ(run.frames[0].pts, 0u);
  EXPECT_EQ(run.frames[1].pts, 40 * GST_MSECOND);
}

INSTANTIATE_TEST_SUITE_P(KovalmoElement, ElementaryStreams,
                         ::testing::Values("mpeg2_progressive_352x288.m2v",
                                           "mpeg2_interlaced_720x576.m2v", "mpeg1_352x288.m1v"));

TEST(KovalmoElement, ProgramStreamDecodesLikeTheCoreDecoder) {
  const std::string name = "mpeg2_program_720x576.mpg";
  const PipelineRun run =
      RunPipeline("filesrc location=" + TestStreamPath(name) +
                  " ! mpegpsdemux ! mpegvideoparse ! kovalmo ! appsink name=out sync=false");
  ExpectSamePictures(run, ReferencePictures(DemuxVideo(ReadTestStream(name))));
}

TEST(KovalmoElement, PlaybinPicksKovalmoForMpeg2) {
  const PipelineRun run = RunPipeline(
      "playbin uri=file://" + TestStreamPath("mpeg2_program_720x576.mpg") +
      " video-sink=\"appsink name=out sync=false\" audio-sink=\"fakesink sync=false\"");
  ASSERT_TRUE(run.error.empty()) << run.error;
  EXPECT_NE(std::find(run.elementFactories.begin(), run.elementFactories.end(),
                      "VarnPl Video Decoder"),
            run.elementFactories.end());
  EXPECT_FALSE(run.frames.empty());
}

GstMessage* WaitFor(GstElement* pipeline, GstMessageType types) {
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, 20 * GST_SECOND, static_cast<GstMessageType>(types | GST_MESSAGE_ERROR));
  gst_object_unref(bus);
  return message;
}

// Pushes the stream through a harnessed element in pieces, releasing the
// output as it comes, with the renderer reporting `jitter`; returns the
// number of pictures delivered.
// `lateAt` is the running time of the picture the report is about.
size_t PicturesDeliveredWithJitter(GstClockTimeDiff jitter, GstHarness** keep = nullptr,
                                   GstClockTime lateAt = GST_SECOND) {
  InitGstForTests();
  GstHarness* h = gst_harness_new_with_padnames("kovalmo", "Video In", "Video Out");
  gst_harness_set_src_caps_str(
      h, "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false, parsed=(boolean)true");
  // The clock far beyond the stream: a decoder that is behind, as one too
  // slow for the stream is.
  gst_harness_use_testclock(h);
  EXPECT_TRUE(gst_harness_set_time(h, 10 * GST_SECOND));
  gst_harness_push_upstream_event(h, gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 1.0, jitter, lateAt));
  const std::vector<uint8_t> stream = ReadTestStream("mpeg2_progressive_352x288.m2v");
  size_t delivered = 0;
  const auto drain = [&] {
    while (GstBuffer* out = gst_harness_try_pull(h)) {
      ++delivered;
      gst_buffer_unref(out);
    }
  };
  constexpr size_t kPiece = 4096;
  for (size_t pos = 0; pos < stream.size(); pos += kPiece) {
    const size_t length = std::min(kPiece, stream.size() - pos);
    GstBuffer* in = gst_buffer_new_memdup(stream.data() + pos, length);
    EXPECT_EQ(gst_harness_push(h, in), GST_FLOW_OK);
    drain();
  }
  gst_harness_push_event(h, gst_event_new_eos());
  drain();
  if (keep) {
    *keep = h;
  } else {
    gst_harness_teardown(h);
  }
  return delivered;
}

TEST(KovalmoElement, LateRendererMakesTheDecoderSkipBPictures) {
  const size_t onTime = PicturesDeliveredWithJitter(-10 * GST_MSECOND);
  // 50 ms late at 25 Hz: a late count of 2, so B pictures are skipped but
  // reference pictures are still decoded.
  const size_t late = PicturesDeliveredWithJitter(50 * GST_MSECOND);
  EXPECT_EQ(onTime, 12u);
  EXPECT_LT(late, onTime);
  EXPECT_GE(late, 4u);
}

TEST(KovalmoElement, OneLatePictureAtTheStartCostsOnlyThePicturesItDelays) {
  // 50 ms late about the first picture: pictures from 0.14 s on can be on
  // time again. The skips follow the delivered pictures in decoding order:
  // the B pictures after the I (0.04, 0.08) and those after the P at 0.12 s
  // go; from the next P on every picture is decoded (12 - 4).
  const size_t late = PicturesDeliveredWithJitter(50 * GST_MSECOND, nullptr, 0);
  const size_t lateThroughout = PicturesDeliveredWithJitter(50 * GST_MSECOND);
  EXPECT_EQ(late, 8u);
  EXPECT_LT(lateThroughout, late);
}

TEST(KovalmoElement, SnapshotActionWritesTheLatestPicture) {
  GstHarness* h = nullptr;
  ASSERT_EQ(PicturesDeliveredWithJitter(0, &h), 12u);
  const fs::path file = fs::temp_directory_path() / ("kovalmo-snapshot-" + std::to_string(getpid()) + ".bmp");
  gboolean written = FALSE;
  g_signal_emit_by_name(h->element, "snapshot", file.c_str(), &written);
  EXPECT_TRUE(written);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 352u * 288 * 3 + 54);
  fs::remove(file);

  g_signal_emit_by_name(h->element, "snapshot", "/nonexistent-folder/x.bmp", &written);
  EXPECT_FALSE(written);
  g_object_set(h->element, "contrast", 200, nullptr);
  gint contrast = 0;
  g_object_get(h->element, "contrast", &contrast, nullptr);
  EXPECT_EQ(contrast, 200);
  gst_harness_teardown(h);
}

TEST(KovalmoElement, FirstPicturePostsTheAspectMessage) {
  InitGstForTests();
  GstElement* pipeline = gst_parse_launch(
      ("filesrc location=" + TestStreamPath("mpeg2_interlaced_720x576.m2v") +
       " ! mpegvideoparse ! kovalmo ! fakesink sync=false")
          .c_str(),
      nullptr);
  ASSERT_TRUE(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstMessage* message = WaitFor(pipeline, GST_MESSAGE_ELEMENT);
  ASSERT_TRUE(message);
  const GstStructure* s = gst_message_get_structure(message);
  ASSERT_TRUE(s);
  EXPECT_TRUE(gst_structure_has_name(s, "aspect-changed"));
  guint x = 0;
  guint y = 0;
  EXPECT_TRUE(gst_structure_get_uint(s, "aspect-x", &x));
  EXPECT_TRUE(gst_structure_get_uint(s, "aspect-y", &y));
  EXPECT_GT(x, 0u);
  EXPECT_GT(y, 0u);
  gst_message_unref(message);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

// The elementary stream cut into 2048-byte DVD video packs: a 14-byte pack
// header, then a PES packet with 5 bytes of header data and 2020 bytes of
// the stream. A tail shorter than that stays out.
std::vector<std::vector<uint8_t>> DvdVideoPacks(const std::vector<uint8_t>& elementary) {
  constexpr size_t kPayload = 2048 - 28;
  static constexpr uint8_t kHeader[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00,
                                        0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8, 0x00, 0x00,
                                        0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x05};
  std::vector<std::vector<uint8_t>> packs;
  for (size_t pos = 0; pos + kPayload <= elementary.size(); pos += kPayload) {
    std::vector<uint8_t> pack(2048, 0xFF);
    std::copy(std::begin(kHeader), std::end(kHeader), pack.begin());
    std::copy_n(elementary.begin() + static_cast<std::ptrdiff_t>(pos), kPayload, pack.begin() + 28);
    packs.push_back(std::move(pack));
  }
  return packs;
}

TEST(KovalmoElement, DvdPacksOnVideoInDecodeLikeTheElementaryStream) {
  InitGstForTests();
  const std::vector<uint8_t> elementary = ReadTestStream("mpeg2_progressive_352x288.m2v");
  GstHarness* h = gst_harness_new_with_padnames("kovalmo", "Video In", "Video Out");
  gst_harness_set_src_caps_str(h, "application/x-dvd-pack, content=(string)video");
  std::vector<std::vector<uint8_t>> out;
  const auto drain = [&] {
    while (GstBuffer* buffer = gst_harness_try_pull(h)) {
      GstMapInfo map;
      gst_buffer_map(buffer, &map, GST_MAP_READ);
      out.emplace_back(map.data, map.data + map.size);
      gst_buffer_unmap(buffer, &map);
      gst_buffer_unref(buffer);
    }
  };
  const std::vector<std::vector<uint8_t>> packs = DvdVideoPacks(elementary);
  for (const std::vector<uint8_t>& pack : packs) {
    EXPECT_EQ(gst_harness_push(h, gst_buffer_new_memdup(pack.data(), pack.size())), GST_FLOW_OK);
    drain();
  }
  gst_harness_push_event(h, gst_event_new_eos());
  drain();
  gst_harness_teardown(h);

  const std::vector<uint8_t> carried(
      elementary.begin(), elementary.begin() + static_cast<std::ptrdiff_t>(packs.size() * 2020));
  const std::vector<std::vector<uint8_t>> expected = ReferencePictures(carried);
  ASSERT_GE(expected.size(), 10u);
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i] == expected[i]) << "picture " << i;
}

// A stream with a "CC" user-data block before the first slice of every
// picture, written to a temporary file.
fs::path CaptionedStream() {
  std::vector<std::vector<uint8_t>> blocks;
  for (uint8_t i = 0; i < 12; ++i) blocks.push_back({'C', 'C', 0x01, 0xF8, i, 0x20});
  const std::vector<uint8_t> stream =
      kovalmo::test::WithUserData(ReadTestStream("mpeg2_progressive_352x288.m2v"), blocks);
  const fs::path file =
      fs::temp_directory_path() / ("kovalmo-captions-" + std::to_string(getpid()) + ".m2v");
  FILE* out = std::fopen(file.c_str(), "wb");
  EXPECT_TRUE(out);
  if (out) {
    std::fwrite(stream.data(), 1, stream.size(), out);
    std::fclose(out);
  }
  return file;
}

// One streaming thread feeds both output pads, so the caption branch has a
// queue of its own, as every second branch from one thread needs.
TEST(KovalmoElement, CaptionBlocksLeaveOnTheLine21Pad) {
  const fs::path file = CaptionedStream();
  const PipelineRun run =
      RunPipeline("filesrc location=" + file.string() +
                  " ! mpegvideoparse ! kovalmo name=k ! fakesink sync=false"
                  " k.Line21Out ! queue ! appsink name=out sync=false");
  fs::remove(file);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_EQ(run.frames.size(), 12u);
  for (const Frame& frame : run.frames) {
    ASSERT_EQ(frame.bytes.size(), 10u);
    EXPECT_EQ(frame.bytes[3], 0xB2);
    EXPECT_EQ(frame.bytes[4], 'C');
  }
}

TEST(KovalmoElement, UnlinkedLine21PadDoesNotDisturbVideo) {
  const fs::path file = CaptionedStream();
  const PipelineRun run = RunPipeline("filesrc location=" + file.string() +
                                      " ! mpegvideoparse ! kovalmo name=k ! appsink name=out "
                                      "sync=false k.Line21Out ! queue ! fakesink");
  const PipelineRun unlinked = RunPipeline(
      "filesrc location=" + file.string() + " ! mpegvideoparse ! kovalmo ! appsink name=out sync=false");
  fs::remove(file);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_TRUE(unlinked.error.empty()) << unlinked.error;
  EXPECT_EQ(run.frames.size(), 12u);
  EXPECT_EQ(unlinked.frames.size(), 12u);
}

// The stream cut into pictures as a parser cuts it: each piece is one
// picture with the sequence and group headers before it.
std::vector<std::vector<uint8_t>> Pictures(const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> pieces;
  size_t begin = 0;
  bool sliceSeen = false;
  for (size_t i = 0; i + 3 < stream.size(); ++i) {
    if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1) continue;
    const uint8_t code = stream[i + 3];
    if (sliceSeen && (code == 0x00 || code == 0xB3 || code == 0xB8)) {
      pieces.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(begin),
                          stream.begin() + static_cast<std::ptrdiff_t>(i));
      begin = i;
      sliceSeen = false;
    }
    if (code >= 0x01 && code <= 0xAF) sliceSeen = true;
  }
  pieces.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(begin), stream.end());
  return pieces;
}

bool IsIntraPicture(const std::vector<uint8_t>& piece) {
  for (size_t i = 0; i + 5 < piece.size(); ++i)
    if (piece[i] == 0 && piece[i + 1] == 0 && piece[i + 2] == 1 && piece[i + 3] == 0)
      return ((piece[i + 5] >> 3) & 7) == 1;
  return false;
}

// After a flush nothing from before it is predicted from: pictures that
// follow without an I picture of their own are not shown until one comes.
TEST(KovalmoElement, AfterAFlushPicturesWaitForTheNextIPicture) {
  InitGstForTests();
  const std::vector<std::vector<uint8_t>> pictures =
      Pictures(ReadTestStream("mpeg2_gops_352x288.m2v"));
  std::vector<size_t> intra;
  for (size_t i = 0; i < pictures.size(); ++i)
    if (IsIntraPicture(pictures[i])) intra.push_back(i);
  ASSERT_GE(intra.size(), 3u);

  GstHarness* h = gst_harness_new_with_padnames("kovalmo", "Video In", "Video Out");
  gst_harness_set_src_caps_str(
      h, "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false, parsed=(boolean)true");
  // Takes the pictures out as they come, as a sink would.
  const auto drain = [&] {
    size_t pulled = 0;
    while (GstBuffer* out = gst_harness_try_pull(h)) {
      ++pulled;
      gst_buffer_unref(out);
    }
    return pulled;
  };
  const auto push = [&](size_t from, size_t to) {
    size_t pulled = 0;
    for (size_t i = from; i < to; ++i) {
      EXPECT_EQ(gst_harness_push(h, gst_buffer_new_memdup(pictures[i].data(), pictures[i].size())),
                GST_FLOW_OK);
      pulled += drain();
    }
    return pulled;
  };

  EXPECT_GT(push(0, intra[1]), 0u);
  gst_harness_push_event(h, gst_event_new_flush_start());
  gst_harness_push_event(h, gst_event_new_flush_stop(TRUE));
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_harness_push_event(h, gst_event_new_segment(&segment));
  drain();
  // The second group without its I picture: nothing can be shown.
  EXPECT_EQ(push(intra[1] + 1, intra[2]), 0u);
  size_t shown = push(intra[2], pictures.size());
  gst_harness_push_event(h, gst_event_new_eos());
  shown += drain();
  EXPECT_EQ(shown, pictures.size() - intra[2]);
  gst_harness_teardown(h);
}

// A discontinuity with a later time (the picture after a held DVD still)
// moves the pictures on to that time; the unstamped ones count on from it.
TEST(KovalmoElement, ALaterTimeAfterADiscontinuityIsKept) {
  InitGstForTests();
  const std::vector<std::vector<uint8_t>> pictures =
      Pictures(ReadTestStream("mpeg2_gops_352x288.m2v"));
  size_t resume = 1;
  while (resume < pictures.size() && !IsIntraPicture(pictures[resume])) ++resume;
  ASSERT_LT(resume + 1, pictures.size());

  GstHarness* h = gst_harness_new_with_padnames("kovalmo", "Video In", "Video Out");
  gst_harness_set_src_caps_str(
      h, "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false, parsed=(boolean)true");
  constexpr GstClockTime kHeld = 2 * GST_SECOND;
  std::vector<GstClockTime> times;
  GstClockTime resumeTime = GST_CLOCK_TIME_NONE;
  for (size_t i = 0; i < pictures.size(); ++i) {
    GstBuffer* buffer = gst_buffer_new_memdup(pictures[i].data(), pictures[i].size());
    if (i == 0) GST_BUFFER_PTS(buffer) = 0;
    if (i == resume) {
      // Where the first group ends, plus the time its last picture was held.
      ASSERT_GE(times.size(), 2u);
      resumeTime = resume * (times[1] - times[0]) + kHeld;
      GST_BUFFER_PTS(buffer) = resumeTime;
      GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    }
    EXPECT_EQ(gst_harness_push(h, buffer), GST_FLOW_OK);
    while (GstBuffer* out = gst_harness_try_pull(h)) {
      times.push_back(GST_BUFFER_PTS(out));
      gst_buffer_unref(out);
    }
  }
  gst_harness_push_event(h, gst_event_new_eos());
  while (GstBuffer* out = gst_harness_try_pull(h)) {
    times.push_back(GST_BUFFER_PTS(out));
    gst_buffer_unref(out);
  }
  gst_harness_teardown(h);

  ASSERT_EQ(times.size(), pictures.size());
  const GstClockTime frame = times[1] - times[0];
  for (size_t i = 1; i < times.size(); ++i) {
    const GstClockTime expected = i < resume ? i * frame : resumeTime + (i - resume) * frame;
    EXPECT_NEAR(static_cast<double>(times[i]), static_cast<double>(expected), GST_USECOND) << "picture " << i;
  }
}

// Debug-log lines of the "kovalmo" category, gathered while a test runs.
void GatherLog(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint,
               GObject*, GstDebugMessage* message, gpointer data) {
  if (std::string(gst_debug_category_get_name(category)) != "kovalmo") return;
  static_cast<std::vector<std::string>*>(data)->push_back(gst_debug_message_get(message));
}

// A field-picture pair makes the decoder write its "Notice!" line; inside
// the element that line goes to the debug log, never to standard output
// (which may carry fdsink's pictures).
TEST(KovalmoElement, DiagnosticLinesGoToTheDebugLogNotStandardOutput) {
  namespace sb = kovalmo::testing;
  InitGstForTests();
  sb::CodingExtension top;
  top.structure = kTopField;
  sb::CodingExtension bottom;
  bottom.structure = kBottomField;
  const std::vector<uint8_t> stream = sb::Join(
      {sb::SequenceHeader(32, 32), sb::SequenceExtension(0), sb::GroupHeader(),
       sb::PictureHeader(kPictureI), sb::PictureCodingExtension(top), sb::FlatIntraSlice(1, 100),
       sb::PictureHeader(kPictureI), sb::PictureCodingExtension(bottom),
       sb::FlatIntraSlice(1, 100), sb::SequenceEnd()});

  std::vector<std::string> log;
  gst_debug_set_threshold_for_name("kovalmo", GST_LEVEL_DEBUG);
  gst_debug_add_log_function(GatherLog, &log, nullptr);
  std::fflush(stdout);
  const int savedOut = dup(STDOUT_FILENO);
  FILE* capture = std::tmpfile();
  ASSERT_TRUE(capture);
  dup2(fileno(capture), STDOUT_FILENO);

  GstHarness* h = gst_harness_new_with_padnames("kovalmo", "Video In", "Video Out");
  gst_harness_set_src_caps_str(
      h, "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false, parsed=(boolean)true");
  EXPECT_EQ(gst_harness_push(h, gst_buffer_new_memdup(stream.data(), stream.size())), GST_FLOW_OK);
  gst_harness_push_event(h, gst_event_new_eos());
  size_t pictures = 0;
  while (GstBuffer* out = gst_harness_try_pull(h)) {
    ++pictures;
    gst_buffer_unref(out);
  }
  gst_harness_teardown(h);

  std::fflush(stdout);
  dup2(savedOut, STDOUT_FILENO);
  close(savedOut);
  gst_debug_remove_log_function(GatherLog);
  gst_debug_set_threshold_for_name("kovalmo", GST_LEVEL_NONE);
  std::fseek(capture, 0, SEEK_END);
  const long written = std::ftell(capture);
  std::fclose(capture);

  EXPECT_EQ(pictures, 1u) << "the field pair is one picture";
  EXPECT_EQ(written, 0) << "nothing on standard output";
  EXPECT_NE(std::find(log.begin(), log.end(), "Notice!"), log.end());
}

// Runs `argv` with `environment` added; returns the exit status and output.
int RunTool(std::vector<std::string> argv, const std::vector<std::string>& environment,
        std::string* output) {
  std::vector<gchar*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  gchar** env = g_get_environ();
  env = g_environ_unsetenv(env, "GST_PLUGIN_PATH");
  for (const std::string& assignment : environment) {
    const size_t eq = assignment.find('=');
    env = g_environ_setenv(env, assignment.substr(0, eq).c_str(), assignment.c_str() + eq + 1, TRUE);
  }
  gchar* out = nullptr;
  gint status = 0;
  const gboolean started = g_spawn_sync(nullptr, args.data(), env, G_SPAWN_SEARCH_PATH, nullptr,
                                        nullptr, &out, nullptr, &status, nullptr);
  g_strfreev(env);
  if (output) *output = out ? out : "";
  g_free(out);
  if (!started) return -1;
  return g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
}

TEST(KovalmoRegister, GstInspectFindsTheElementOnlyWhileRegistered) {
  const fs::path home = fs::temp_directory_path() / ("kovalmo-register-" + std::to_string(getpid()));
  fs::create_directories(home);
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "data").string(),
                                        "GST_REGISTRY=" + (home / "registry.bin").string()};
  std::string output;
  ASSERT_EQ(RunTool({KOVALMO_REGISTER_TOOL}, env, &output), 0);
  EXPECT_TRUE(fs::exists(home / "data/gstreamer-1.0/plugins/libgstkovalmo.so"));
  ASSERT_EQ(RunTool({"gst-inspect-1.0", "kovalmo"}, env, &output), 0);
  EXPECT_NE(output.find("VarnPl Video Decoder"), std::string::npos);
  EXPECT_NE(output.find("Codec/Decoder/Video"), std::string::npos);

  EXPECT_EQ(RunTool({KOVALMO_REGISTER_TOOL, "--unregister"}, env, &output), 0);
  EXPECT_EQ(RunTool({KOVALMO_REGISTER_TOOL, "--unregister"}, env, &output), 0)
      << "removing what is not installed succeeds";
  EXPECT_NE(RunTool({"gst-inspect-1.0", "kovalmo"}, env, &output), 0);
  fs::remove_all(home);
}

}  // namespace
}  // namespace kovalmo::gst::test
