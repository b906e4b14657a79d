// The DVD pipeline on packs of authored discs: a scripted reader hands the
// source element VOB files block by block with navigation events between
// them, and appsinks stand in for the video window and the sound card.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "player/dvd/source/dvd_packs.h"
#include "player/dvd/source/dvd_pipeline.h"
#include "player/dvd/source/dvd_source.h"
#include "player/dvd/source/tests/pipeline_probes.h"

namespace solvanta::dvd {
namespace {

const std::string kDiscs = SOLVANTA_TEST_DVDS_DIR;
const std::string kTitleVob = kDiscs + "/menus/VIDEO_TS/VTS_01_1.VOB";  // titles 1 and 2: 9 s
const std::string kMenuVob = kDiscs + "/menus/VIDEO_TS/VTS_01_0.VOB";   // root menu: 1 s
constexpr int kTitleVobPictures = 225;
constexpr int kMenuVobPictures = 25;
constexpr GstClockTime kFrame = GST_SECOND / 25;

struct Blocks {
  std::string path;
  std::size_t first = 0;
  std::size_t count = SIZE_MAX;
};

using Step = std::variant<PackEvent, Blocks>;

PackEvent Event(PackEvent::Kind kind, int value = 0, bool flag = false) {
  PackEvent e;
  e.kind = kind;
  e.stream = value;
  e.button = value;
  e.seconds = value;
  e.shown = flag;
  e.activated = flag;
  return e;
}

PackEvent Raw(const std::vector<uint8_t>& bytes, PackEvent::Kind kind = PackEvent::Kind::Block) {
  PackEvent e;
  e.kind = kind;
  std::copy_n(bytes.begin(), std::min(bytes.size(), e.block.size()), e.block.begin());
  return e;
}

// A test palette: entry i has luma 16 + 15 i and no colour.
PackEvent Palette() {
  PackEvent e;
  e.kind = PackEvent::Kind::SpuClutChange;
  for (uint32_t i = 0; i < 16; ++i) e.clut[i] = (16 + 15 * i) << 16 | 0x8080;
  return e;
}

// What a reader saw; outlives the reader, which the pipeline owns.
struct ReaderLog {
  std::atomic<int> stillsStarted{0};
  std::atomic<int> stillSkips{0};
  std::atomic<int> restarts{0};
  std::atomic<int> jumps{0};
};

// Plays a script of events and VOB block ranges, then stops.
class ScriptedReader : public PackReader {
 public:
  explicit ScriptedReader(std::vector<Step> script, ReaderLog* log = nullptr)
      : log_(log ? log : &ownLog_), script_(std::move(script)) {}

  // Every navigation pack gets these selection colours for button colour
  // group 1 (the authoring tools leave the disc's colour table empty, which
  // draws highlights fully transparent).
  void SetButtonColours(uint32_t colours) { buttonColours_ = colours; }

  void Next(PackEvent& event) override {
    if (hopPending_) {
      hopPending_ = false;
      event.kind = PackEvent::Kind::HopChannel;
      return;
    }
    while (step_ < script_.size()) {
      if (const auto* e = std::get_if<PackEvent>(&script_[step_])) {
        event = *e;
        // Like the navigator, a still repeats until it is skipped.
        if (event.kind == PackEvent::Kind::Still) {
          if (!stillShown_) log_->stillsStarted.fetch_add(1);
          stillShown_ = true;
          if (stillSkipped_) {
            stillShown_ = stillSkipped_ = false;
            ++step_;
            continue;
          }
          return;
        }
        ++step_;
        return;
      }
      const Blocks& range = std::get<Blocks>(script_[step_]);
      if (!file_.is_open()) {
        file_.open(range.path, std::ios::binary);
        pos_ = range.first;
        end_ = range.count == SIZE_MAX ? SIZE_MAX : range.first + range.count;
        file_.seekg(static_cast<std::streamoff>(pos_ * kDvdBlockSize));
      }
      if (pos_ < end_ && file_.read(reinterpret_cast<char*>(event.block.data()), kDvdBlockSize)) {
        const std::optional<PackInfo> info = ParsePack(event.block);
        event.kind = info && info->stream == PackStream::Navigation ? PackEvent::Kind::NavPacket
                                                                     : PackEvent::Kind::Block;
        if (event.kind == PackEvent::Kind::NavPacket) navBlock_ = pos_;
        ++pos_;
        if (event.kind == PackEvent::Kind::NavPacket && buttonColours_) {
          // The colour table follows the highlight's general information
          // in the PCI (which starts after the system header, PES header and
          // substream byte: block offset 45).
          constexpr std::size_t kColourTable = 45 + 0x76;
          for (int i = 0; i < 4; ++i)
            event.block[kColourTable + static_cast<std::size_t>(i)] =
                static_cast<uint8_t>(*buttonColours_ >> (24 - 8 * i));
        }
        return;
      }
      file_.close();
      ++step_;
    }
    event.kind = PackEvent::Kind::Stop;
  }
  void StillSkip() override {
    log_->stillSkips.fetch_add(1);
    stillSkipped_ = true;
  }
  void WaitSkip() override {}
  void Restart() override {
    file_.close();
    step_ = 0;
    log_->restarts.fetch_add(1);
  }
  // Jumps within the VOB file being read, to the start of the VOBU that
  // holds the target, as the navigator does within its program chain.
  bool JumpToVobu(int32_t relativeSectors) override {
    log_->jumps.fetch_add(1);
    if (step_ >= script_.size() || !file_.is_open()) return false;
    for (int64_t target = static_cast<int64_t>(navBlock_) + relativeSectors; target >= 0; --target) {
      DvdBlock block;
      file_.clear();
      file_.seekg(static_cast<std::streamoff>(target) * static_cast<std::streamoff>(kDvdBlockSize));
      if (!file_.read(reinterpret_cast<char*>(block.data()), kDvdBlockSize)) return false;
      const std::optional<PackInfo> info = ParsePack(block);
      if (!info || info->stream != PackStream::Navigation) continue;
      file_.seekg(static_cast<std::streamoff>(target) * static_cast<std::streamoff>(kDvdBlockSize));
      pos_ = static_cast<std::size_t>(target);
      hopPending_ = true;
      return true;
    }
    return false;
  }

 private:
  ReaderLog ownLog_;
  ReaderLog* log_;
  std::vector<Step> script_;
  std::optional<uint32_t> buttonColours_;
  std::size_t step_ = 0;
  std::size_t pos_ = 0;  // the next block of the file
  std::size_t end_ = 0;
  std::size_t navBlock_ = 0;
  bool hopPending_ = false;
  bool stillShown_ = false;
  bool stillSkipped_ = false;
  std::ifstream file_;
};

GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
  auto* into = static_cast<std::vector<Sample>*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  Sample s{GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), {}};
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    s.data.assign(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
  }
  into->push_back(std::move(s));
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

struct RunResult {
  bool ended = false;
  std::vector<GstClockTime> videoStarts;  // times of the source's discontinuous video packs
  std::string error;
  std::vector<Sample> video;
  std::vector<Sample> audio;
  double seconds = 0;
};

class DvdSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(KOVALMO_PLUGIN_FILE, &error);
    if (error) g_error_free(error);
    if (plugin) gst_object_unref(plugin);
  }

  // Runs `reader` to its end (or `timeout`); `whilePlaying` runs on the
  // test thread once the pipeline was asked to play.
  // The sinks sync when `realTime` is set: the subpicture branch runs on its
  // own thread and may otherwise come after the pictures are drawn.
  RunResult Run(std::unique_ptr<PackReader> owned, std::chrono::seconds timeout,
                const std::function<void(DvdPipeline&)>& whilePlaying, bool realTime = false,
                double rate = 1.0) {
    std::vector<Sample> video, audio;
    GstElement* videoSink = gst_element_factory_make("appsink", "Video Renderer");
    GstElement* audioSink = gst_element_factory_make("appsink", "audio-sink");
    GstCaps* videoCaps = gst_caps_from_string("video/x-raw, format=(string)YUY2");
    GstCaps* audioCaps = gst_caps_from_string(
        "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, channels=(int)2, rate=(int)48000");
    g_object_set(videoSink, "caps", videoCaps, "sync", realTime ? TRUE : FALSE, nullptr);
    g_object_set(audioSink, "caps", audioCaps, "sync", realTime ? TRUE : FALSE, nullptr);
    gst_caps_unref(videoCaps);
    gst_caps_unref(audioCaps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, &video, nullptr);
    gst_app_sink_set_callbacks(GST_APP_SINK(audioSink), &callbacks, &audio, nullptr);

    std::string error;
    std::unique_ptr<DvdPipeline> p = DvdPipeline::Build(std::move(owned), videoSink, audioSink, &error);
    RunResult result;
    if (!p) {
      result.error = error;
      return result;
    }
    std::vector<GstClockTime> videoStarts;
    GstPad* sourceVideo = gst_element_get_static_pad(p->source(), "video");
    gst_pad_add_probe(
        sourceVideo, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
          GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
          if (GST_BUFFER_IS_DISCONT(buffer))
            static_cast<std::vector<GstClockTime>*>(data)->push_back(GST_BUFFER_PTS(buffer));
          return GST_PAD_PROBE_OK;
        },
        &videoStarts, nullptr);
    gst_object_unref(sourceVideo);
    const auto begin = std::chrono::steady_clock::now();
    if (rate != 1.0) p->Scan(rate);
    gst_element_set_state(p->pipeline(), GST_STATE_PLAYING);
    std::thread helper;
    if (whilePlaying) helper = std::thread([&] { whilePlaying(*p); });
    GstBus* bus = gst_element_get_bus(p->pipeline());
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, static_cast<GstClockTime>(std::chrono::nanoseconds(timeout).count()),
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) result.ended = true;
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* e = nullptr;
      gst_message_parse_error(message, &e, nullptr);
      result.error = e ? e->message : "error";
      if (e) g_error_free(e);
    }
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    if (helper.joinable()) helper.join();
    p.reset();
    result.video = std::move(video);
    result.videoStarts = std::move(videoStarts);
    result.audio = std::move(audio);
    return result;
  }

  RunResult Run(std::vector<Step> script, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return Run(std::make_unique<ScriptedReader>(std::move(script)), timeout, {});
  }
};

std::vector<Step> TitleTwice(int secondAudioStream) {
  return {Palette(),
          Event(PackEvent::Kind::AudioStreamChange, 0),
          Event(PackEvent::Kind::SpuStreamChange, 0, false),
          Event(PackEvent::Kind::CellChange),
          Blocks{kTitleVob},
          Event(PackEvent::Kind::AudioStreamChange, secondAudioStream),
          Event(PackEvent::Kind::CellChange),
          Blocks{kTitleVob}};
}

std::string Ms(GstClockTime t) { return std::to_string(static_cast<double>(t) / 1e6) + " ms"; }

// The audio's end in stream time.
GstClockTime AudioEnd(const std::vector<Sample>& audio) {
  return audio.back().pts + audio.back().duration;
}

TEST_F(DvdSourceTest, TitleTimesRunOnAcrossCellsWithSoundInStep) {
  const RunResult r = Run(TitleTwice(0));
  ASSERT_TRUE(r.ended) << r.error;
  ASSERT_EQ(r.video.size(), 2u * kTitleVobPictures);
  // The authored VOB holds two titles, so playing it twice has three joins
  // (title 1 to 2 in each pass, and the VOB to itself). dvdauthor writes a
  // title's last VOBU end time 960 ticks past its last picture; the join is
  // made at that picture's end, so pictures step by exactly one frame
  // throughout (time stamps are whole 100 ns).
  for (std::size_t i = 1; i < r.video.size(); ++i) {
    const auto step = static_cast<int64_t>(r.video[i].pts) - static_cast<int64_t>(r.video[i - 1].pts);
    ASSERT_LE(std::abs(step - static_cast<int64_t>(kFrame)), 200)
        << "picture " << i << " steps " << static_cast<double>(step) / 1e6 << " ms from the one before";
  }
  ASSERT_FALSE(r.audio.empty());
  const auto within40ms = [](GstClockTime a, GstClockTime b) {
    return (a > b ? a - b : b - a) <= 40 * GST_MSECOND;
  };
  EXPECT_TRUE(within40ms(r.audio.front().pts, r.video.front().pts));
  // The content's own sound runs a little past its last picture; a cell
  // boundary must not add to that.
  const RunResult once = Run({Event(PackEvent::Kind::AudioStreamChange, 0), Blocks{kTitleVob}});
  ASSERT_TRUE(once.ended) << once.error;
  ASSERT_FALSE(once.audio.empty());
  const auto overrun = [](const RunResult& run) {
    return static_cast<int64_t>(AudioEnd(run.audio)) - static_cast<int64_t>(run.video.back().pts + kFrame);
  };
  EXPECT_LE(std::abs(overrun(r) - overrun(once)), 40 * GST_MSECOND)
      << "sound past the last picture: " << static_cast<double>(overrun(r)) / 1e6 << " ms after two cells, "
      << static_cast<double>(overrun(once)) / 1e6 << " ms after one";
  // Sound goes on without holes or overlaps beyond 40 ms at the boundaries.
  for (std::size_t i = 1; i < r.audio.size(); ++i) {
    ASSERT_TRUE(within40ms(r.audio[i].pts, r.audio[i - 1].pts + r.audio[i - 1].duration))
        << "audio buffer " << i << " at " << Ms(r.audio[i].pts);
  }
}

TEST_F(DvdSourceTest, SecondAudioStreamInAnotherFormatIsWhatIsHeard) {
  // Stream 1 is AC-3 at 440 Hz, stream 2 MPEG audio at 880 Hz.
  const RunResult r = Run(TitleTwice(1));
  ASSERT_TRUE(r.ended) << r.error;
  ASSERT_EQ(r.video.size(), 2u * kTitleVobPictures);
  const GstClockTime firstPass = r.video.front().pts + GST_SECOND;
  const GstClockTime secondPass = r.video[kTitleVobPictures].pts + GST_SECOND;
  EXPECT_NEAR(ToneAt(r.audio, firstPass), 440.0, 20.0);
  EXPECT_NEAR(ToneAt(r.audio, secondPass), 880.0, 20.0);
}

TEST_F(DvdSourceTest, SelectedButtonIsDrawnWithItsHighlight) {
  const auto menu = [](std::optional<int> button) {
    std::vector<Step> script{Palette(), Event(PackEvent::Kind::SpuStreamChange, 0, false),
                             Blocks{kMenuVob, 0, 1}};
    if (button) script.push_back(Event(PackEvent::Kind::Highlight, *button));
    script.push_back(Blocks{kMenuVob, 1});
    return script;
  };
  const auto play = [this, &menu](std::optional<int> button) {
    auto reader = std::make_unique<ScriptedReader>(menu(button));
    // Pattern colour 13 (luma 211), fully opaque.
    reader->SetButtonColours(0x00D0FFFF);
    return Run(std::move(reader), std::chrono::seconds(60), {}, true);
  };
  const RunResult plain = play(std::nullopt);
  const RunResult highlighted = play(1);
  ASSERT_TRUE(plain.ended) << plain.error;
  ASSERT_TRUE(highlighted.ended) << highlighted.error;
  ASSERT_EQ(plain.video.size(), static_cast<std::size_t>(kMenuVobPictures));
  ASSERT_EQ(highlighted.video.size(), plain.video.size());
  const Sample& a = plain.video.back();
  const Sample& b = highlighted.video.back();
  ASSERT_EQ(a.data.size(), 720u * 576 * 2);
  // Button 1 covers (200,100)-(520,180); button 2 (200,250)-(520,330).
  EXPECT_GT(LumaDifference(a, b, 200, 100, 520, 180), 10.0);
  EXPECT_LT(LumaDifference(a, b, 200, 250, 520, 330), 1.0);
  EXPECT_LT(LumaDifference(a, b, 0, 500, 720, 576), 1.0);
}

TEST_F(DvdSourceTest, StillHoldsForItsTimeOrUntilTheUserActs) {
  // A 2 s still after the 1 s menu: the end comes no sooner than 3 s.
  const RunResult timed = Run({Blocks{kMenuVob}, Event(PackEvent::Kind::Still, 2)});
  ASSERT_TRUE(timed.ended) << timed.error;
  EXPECT_EQ(timed.video.size(), static_cast<std::size_t>(kMenuVobPictures));
  EXPECT_GE(timed.seconds, 2.9);
  EXPECT_LT(timed.seconds, 6.0);

  // An infinite still waits for the user: ended by hand 1.5 s after it began.
  ReaderLog log;
  auto reader = std::make_unique<ScriptedReader>(
      std::vector<Step>{Blocks{kMenuVob}, Event(PackEvent::Kind::Still, 255), Blocks{kMenuVob}}, &log);
  const RunResult infinite = Run(std::move(reader), std::chrono::seconds(30), [&log](DvdPipeline& p) {
    for (int i = 0; i < 1000 && log.stillsStarted.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(log.stillsStarted.load(), 1) << "no still within 10 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(log.stillSkips.load(), 0) << "the still ended by itself";
    EndDvdStill(p.source());
  });
  ASSERT_TRUE(infinite.ended) << infinite.error;
  EXPECT_EQ(log.stillSkips.load(), 1);
  ASSERT_EQ(infinite.video.size(), 2u * kMenuVobPictures);
  // What follows the still is stamped after the time it was held (about
  // half a second past its VOBU's end here, the sinks not syncing), not
  // straight after the VOBU: the source marks the jump for the decoder.
  ASSERT_EQ(infinite.videoStarts.size(), 2u);
  EXPECT_GE(infinite.videoStarts[1] - infinite.videoStarts[0], GST_SECOND + 400 * GST_MSECOND);
}

TEST_F(DvdSourceTest, CorruptBlocksAndUnknownStreamsAreSkipped) {
  std::vector<uint8_t> noise(2048);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
  std::vector<uint8_t> unknown(2048, 0xFF);
  const uint8_t header[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8,
                            0, 0, 1, 0xBD, 0x07, 0xEA, 0x81, 0x00, 0x00, 0xFF};
  std::copy(std::begin(header), std::end(header), unknown.begin());
  std::vector<uint8_t> overlong = unknown;
  overlong[17] = 0xE0;
  overlong[18] = 0xFF;  // a video PES longer than the block
  std::vector<uint8_t> truncatedVideo(unknown.begin(), unknown.begin() + 20);
  truncatedVideo[17] = 0xE0;
  const RunResult r = Run({Blocks{kTitleVob, 0, 400}, Raw(noise), Raw(unknown), Raw(overlong),
                           Raw(truncatedVideo), Raw(noise, PackEvent::Kind::NavPacket),
                           Blocks{kTitleVob, 400}});
  ASSERT_TRUE(r.ended) << r.error;
  EXPECT_EQ(r.video.size(), static_cast<std::size_t>(kTitleVobPictures));
}

TEST_F(DvdSourceTest, ReadErrorIsReportedNotCrashed) {
  PackEvent failure = Event(PackEvent::Kind::Error);
  failure.text = "Could not read sector 1234 of the disc.";
  const RunResult r = Run({Blocks{kTitleVob, 0, 200}, failure, Blocks{kTitleVob}});
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.error, "Could not read sector 1234 of the disc.");
}

// Where each picture of `pictures` is found among `reference` (by its
// bytes): each after (forwards) or before (backwards) the one found for the
// picture before it, as the same picture may recur; -1 where it is not.
std::vector<int> FindIn(const std::vector<Sample>& pictures, const std::vector<Sample>& reference,
                        bool forwards) {
  std::vector<int> at;
  int previous = forwards ? -1 : static_cast<int>(reference.size());
  for (const Sample& p : pictures) {
    int found = -1;
    if (forwards) {
      for (int i = previous + 1; i < static_cast<int>(reference.size()) && found < 0; ++i)
        if (reference[static_cast<std::size_t>(i)].data == p.data) found = i;
    } else {
      for (int i = previous - 1; i >= 0 && found < 0; --i)
        if (reference[static_cast<std::size_t>(i)].data == p.data) found = i;
    }
    at.push_back(found);
    if (found >= 0) previous = found;
  }
  return at;
}

// The block of the VOB's last navigation pack.
std::size_t LastNavBlock(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  DvdBlock block;
  std::size_t last = 0;
  for (std::size_t i = 0; file.read(reinterpret_cast<char*>(block.data()), kDvdBlockSize); ++i) {
    const std::optional<PackInfo> info = ParsePack(block);
    if (info && info->stream == PackStream::Navigation) last = i;
  }
  return last;
}

TEST_F(DvdSourceTest, ScanningShowsOnlyTheFirstPictureOfEachJumpAndNoSound) {
  const RunResult normal = Run({Blocks{kTitleVob}});
  ASSERT_TRUE(normal.ended) << normal.error;
  ASSERT_EQ(normal.video.size(), static_cast<std::size_t>(kTitleVobPictures));

  // Forwards at 4x from the start.
  ReaderLog forwardLog;
  const RunResult forward = Run(std::make_unique<ScriptedReader>(std::vector<Step>{Blocks{kTitleVob}}, &forwardLog),
                                std::chrono::seconds(60), {}, false, 4.0);
  ASSERT_TRUE(forward.ended) << forward.error;
  EXPECT_TRUE(forward.audio.empty());
  EXPECT_GT(forwardLog.jumps.load(), 3);
  ASSERT_GE(forward.video.size(), 4u);
  EXPECT_LT(forward.video.size(), 40u);
  // Each picture is one the disc holds, decoded whole, further on than the
  // one before; it stands for the time the jump covers at that rate.
  const std::vector<int> at = FindIn(forward.video, normal.video, true);
  for (std::size_t i = 0; i < at.size(); ++i) {
    ASSERT_NE(at[i], -1) << "scan picture " << i << " is no picture of the disc, or not a later one";
    if (i == 0) continue;
    const GstClockTime shown = forward.video[i].pts - forward.video[i - 1].pts;
    const GstClockTime covered = static_cast<GstClockTime>(at[i] - at[i - 1]) * kFrame;
    EXPECT_NEAR(static_cast<double>(shown) * 4, static_cast<double>(covered), static_cast<double>(3 * kFrame))
        << "scan picture " << i;
  }

  // Backwards at 4x from the last VOBU: back to the start, then normal play.
  const RunResult backward = Run(std::make_unique<ScriptedReader>(std::vector<Step>{Blocks{kTitleVob, LastNavBlock(kTitleVob)}}),
                                 std::chrono::seconds(60), {}, false, -4.0);
  ASSERT_TRUE(backward.ended) << backward.error;
  ASSERT_GT(backward.video.size(), normal.video.size() + 3);
  const std::size_t scanned = backward.video.size() - normal.video.size();
  const std::vector<Sample> scan(backward.video.begin(), backward.video.begin() + static_cast<std::ptrdiff_t>(scanned));
  const std::vector<int> back = FindIn(scan, normal.video, false);
  for (std::size_t i = 0; i < back.size(); ++i) {
    ASSERT_NE(back[i], -1) << "scan picture " << i << " is no picture of the disc, or not an earlier one";
  }
  for (std::size_t i = 0; i < normal.video.size(); ++i)
    ASSERT_EQ(backward.video[scanned + i].data, normal.video[i].data) << "picture " << i << " after the scan";
}

// Slow motion and the return to normal play both start from the picture on
// screen: the queues hold up to three seconds read ahead of it, which must
// not be skipped.
TEST_F(DvdSourceTest, RateChangesGoOnFromThePictureOnScreen) {
  ReaderLog log;
  const RunResult r = Run(std::make_unique<ScriptedReader>(std::vector<Step>{Blocks{kTitleVob}}, &log),
                          std::chrono::seconds(60),
                          [](DvdPipeline& p) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                            p.Scan(0.5);
                            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                            p.Run();
                          },
                          true);
  ASSERT_TRUE(r.ended) << r.error;
  EXPECT_GE(log.jumps.load(), 2) << "each change of rate goes back to the picture shown";
  ASSERT_GE(r.video.size(), static_cast<std::size_t>(kTitleVobPictures) - 4);
  // Every picture comes in its turn: none skipped, none shown again but the
  // picture on screen at a change.
  int repeated = 0;
  for (std::size_t i = 1; i < r.video.size(); ++i) {
    const GstClockTime before = r.video[i - 1].pts;
    const GstClockTime now = r.video[i].pts;
    EXPECT_LE(now, before + 2 * kFrame) << "picture " << i << " after " << Ms(before) << " is at " << Ms(now);
    if (now <= before) {
      ++repeated;
      EXPECT_GE(now + 2 * kFrame, before) << "picture " << i << " went back from " << Ms(before) << " to " << Ms(now);
    }
  }
  EXPECT_LE(repeated, 4);
}

TEST_F(DvdSourceTest, ResetStopStartsTheDiscAgainFromItsBeginning) {
  ReaderLog log;
  auto reader = std::make_unique<ScriptedReader>(std::vector<Step>{Blocks{kTitleVob}}, &log);
  const RunResult r = Run(
      std::move(reader), std::chrono::seconds(60),
      [](DvdPipeline& p) {
        // In real time, about a second in: stop, then play again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        EXPECT_TRUE(p.ResetStop());
        EXPECT_TRUE(p.Run());
      },
      true);
  ASSERT_TRUE(r.ended) << r.error;
  EXPECT_EQ(log.restarts.load(), 1);
  // After some pictures of the first start, the second plays the whole VOB
  // from its first picture on.
  const RunResult once = Run({Blocks{kTitleVob}});
  ASSERT_EQ(once.video.size(), static_cast<std::size_t>(kTitleVobPictures));
  ASSERT_GT(r.video.size(), once.video.size());
  const std::size_t first = r.video.size() - once.video.size();
  for (std::size_t i = 0; i < once.video.size(); ++i)
    ASSERT_EQ(r.video[first + i].data, once.video[i].data) << "picture " << i << " after the restart";
}

TEST_F(DvdSourceTest, ChannelMixTakesEffectAndAMatrixThatDoesNotFitIsIgnored) {
  const auto play = [this](std::vector<std::vector<float>> before, std::vector<std::vector<float>> later) {
    return Run(
        // About 4.5 s of the title.
        std::make_unique<ScriptedReader>(std::vector<Step>{Event(PackEvent::Kind::AudioStreamChange, 0),
                                                           Blocks{kTitleVob, 0, 530}}),
        std::chrono::seconds(60),
        [before, later](DvdPipeline& p) {
          p.SetChannelMix(before);
          if (later.empty()) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(2000));
          p.SetChannelMix(later);
        },
        true);
  };
  // The AC-3 stream is a stereo tone. Only the right input to the left
  // output, nothing to the right from the start; after 2 s of real time the
  // plain mix again. A matrix for 3 channels does not fit a stereo stream.
  const RunResult mixed = play({{0, 1}, {0, 0}}, {{1, 0}, {0, 1}});
  const RunResult unfit = play({{1, 0, 0}, {0, 1, 0}}, {});
  ASSERT_TRUE(mixed.ended) << mixed.error;
  ASSERT_TRUE(unfit.ended) << unfit.error;
  const GstClockTime t0 = mixed.video.front().pts;
  EXPECT_GT(Level(mixed.audio, 0, t0 + GST_SECOND / 2, t0 + 3 * GST_SECOND / 2), 1000);
  EXPECT_LT(Level(mixed.audio, 1, t0 + GST_SECOND / 2, t0 + 3 * GST_SECOND / 2), 10);
  EXPECT_GT(Level(mixed.audio, 1, t0 + 3 * GST_SECOND, t0 + 4 * GST_SECOND), 1000);
  const GstClockTime u0 = unfit.video.front().pts;
  EXPECT_GT(Level(unfit.audio, 0, u0 + GST_SECOND / 2, u0 + 2 * GST_SECOND), 1000);
  EXPECT_GT(Level(unfit.audio, 1, u0 + GST_SECOND / 2, u0 + 2 * GST_SECOND), 1000);
}

TEST_F(DvdSourceTest, FrameStepWhilePausedShowsTheNextPictures) {
  GstElement* videoSink = gst_element_factory_make("appsink", "Video Renderer");
  GstElement* audioSink = gst_element_factory_make("appsink", "audio-sink");
  g_object_set(audioSink, "sync", FALSE, nullptr);
  std::string error;
  std::unique_ptr<DvdPipeline> p = DvdPipeline::Build(
      std::make_unique<ScriptedReader>(std::vector<Step>{Blocks{kTitleVob}}), videoSink, audioSink, &error);
  ASSERT_TRUE(p) << error;
  EXPECT_FALSE(p->StepFrame()) << "stepping is for a paused picture";
  ASSERT_TRUE(p->Pause());
  ASSERT_NE(gst_element_get_state(p->pipeline(), nullptr, nullptr, 30 * GST_SECOND), GST_STATE_CHANGE_FAILURE);
  // The picture a paused sink holds.
  const auto shown = [videoSink] {
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(videoSink), 10 * GST_SECOND);
    if (!sample) return GST_CLOCK_TIME_NONE;
    const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
    gst_sample_unref(sample);
    return pts;
  };
  const GstClockTime first = shown();
  ASSERT_NE(first, GST_CLOCK_TIME_NONE);
  EXPECT_EQ(p->VideoSize(), std::make_pair(720, 576));
  GstBus* bus = gst_element_get_bus(p->pipeline());
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(p->StepFrame());
    GstMessage* done = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GST_MESSAGE_STEP_DONE);
    ASSERT_TRUE(done) << "step " << i;
    gst_message_unref(done);
    EXPECT_EQ(shown(), first + static_cast<GstClockTime>(i) * kFrame) << "step " << i;
  }
  gst_object_unref(bus);
}

}  // namespace
}  // namespace solvanta::dvd
