// The real navigator through the whole DVD pipeline on the authored discs:
// appsinks stand in for the video window and the sound card, and the
// navigator's events (seen on the source's task, where the engine sees them
// too) drive the disc the way a user would.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "player/dvd/navigator.h"
#include "player/dvd/source/dvd_pipeline.h"
#include "player/dvd/source/navigator_reader.h"
#include "player/dvd/source/tests/pipeline_probes.h"

namespace solvanta::dvd {
namespace {

const std::string kDiscs = SOLVANTA_TEST_DVDS_DIR;
constexpr GstClockTime kFrame = GST_SECOND / 25;
using Clock = std::chrono::steady_clock;

// Everything a run saw; appsink callbacks and the source's task write it
// while the test thread reads it.
struct Seen {
  std::mutex lock;
  std::vector<Sample> video;
  std::vector<Sample> audio;
  std::optional<Clock::time_point> firstPicture;
  std::optional<Clock::time_point> infiniteStill;  // when the first infinite still began
  std::vector<GstClockTime> titleCells;  // stream time of each title cell's first video pack
  bool cellPending = false;               // source's task only

  void Clear() {
    std::lock_guard guard(lock);
    video.clear();
    audio.clear();
    firstPicture.reset();
    infiniteStill.reset();
    titleCells.clear();
    cellPending = false;
  }
};

struct Sinks {
  Seen* seen;
  bool audio;
};

GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
  auto* into = static_cast<Sinks*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  Sample s{GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), {}};
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    s.data.assign(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  std::lock_guard guard(into->seen->lock);
  if (into->audio) {
    into->seen->audio.push_back(std::move(s));
    return GST_FLOW_OK;
  }
  if (!into->seen->firstPicture) into->seen->firstPicture = Clock::now();
  into->seen->video.push_back(std::move(s));
  return GST_FLOW_OK;
}

// Called on the source's task for each navigation event; may use the
// navigator (the task is the one thread that does here).
using Driver = std::function<void(Navigator&, const NavEvent&)>;
// Polled on the test thread: true ends the run.
using Enough = std::function<bool(Seen&, DvdPipeline&)>;

struct Result {
  bool ended = false;  // end of stream
  std::string error;
  bool stopped = false;  // `enough` said so
};

class DiscPipelineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(KOVALMO_PLUGIN_FILE, &error);
    if (error) g_error_free(error);
    if (plugin) gst_object_unref(plugin);
  }

  // Plays `disc` (under the authored discs' folder, or an absolute path) in
  // real time until its end, `enough` or `timeout`.
  Result Play(const std::string& disc, const Driver& drive, const Enough& enough,
              std::chrono::seconds timeout = std::chrono::seconds(40)) {
    Result result;
    seen.Clear();
    std::string error;
    std::unique_ptr<Navigator> nav = OpenNavigator(disc.starts_with("/") ? disc : kDiscs + "/" + disc, &error);
    if (!nav) {
      result.error = error;
      return result;
    }
    Navigator& n = *nav;
    auto observer = [this, &n, drive](const NavEvent& e) {
      if (e.kind == NavEvent::Kind::NoFirstPlay) n.PlayTitle(1);  // as the engine does
      {
        std::lock_guard guard(seen.lock);
        if (e.kind == NavEvent::Kind::CellChange && n.Position().domain == Domain::Title) seen.cellPending = true;
        if (e.kind == NavEvent::Kind::StillFrame && e.still.seconds == kInfiniteStill && !seen.infiniteStill)
          seen.infiniteStill = Clock::now();
      }
      if (drive) drive(n, e);
    };
    GstElement* videoSink = gst_element_factory_make("appsink", "Video Renderer");
    GstElement* audioSink = gst_element_factory_make("appsink", "audio-sink");
    GstCaps* videoCaps = gst_caps_from_string("video/x-raw, format=(string)YUY2");
    GstCaps* audioCaps = gst_caps_from_string(
        "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, channels=(int)2, rate=(int)48000");
    g_object_set(videoSink, "caps", videoCaps, "sync", TRUE, nullptr);
    // Stricter than the player's video window (100 ms): pictures later than 20 ms are dropped.
    if (dropLatePictures) g_object_set(videoSink, "qos", TRUE, "max-lateness", gint64{20 * GST_MSECOND}, nullptr);
    g_object_set(audioSink, "caps", audioCaps, "sync", TRUE, nullptr);
    gst_caps_unref(videoCaps);
    gst_caps_unref(audioCaps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnSample;
    Sinks videoInto{&seen, false}, audioInto{&seen, true};
    gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, &videoInto, nullptr);
    gst_app_sink_set_callbacks(GST_APP_SINK(audioSink), &callbacks, &audioInto, nullptr);
    std::unique_ptr<DvdPipeline> p =
        DvdPipeline::Build(std::make_unique<NavigatorPackReader>(n, observer), videoSink, audioSink, &error);
    if (!p) {
      result.error = error;
      return result;
    }
    // A cell's time: its first timed video pack, seen on the source's task
    // right after the cell change.
    GstPad* video = gst_element_get_static_pad(p->source(), "video");
    gst_pad_add_probe(
        video, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
          auto* into = static_cast<Seen*>(data);
          GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
          std::lock_guard guard(into->lock);
          if (into->cellPending && GST_BUFFER_PTS_IS_VALID(buffer)) {
            into->cellPending = false;
            into->titleCells.push_back(GST_BUFFER_PTS(buffer));
          }
          return GST_PAD_PROBE_OK;
        },
        &seen, nullptr);
    gst_object_unref(video);
    p->Run();
    GstBus* bus = gst_element_get_bus(p->pipeline());
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end && !result.ended && result.error.empty()) {
      GstMessage* message = gst_bus_timed_pop_filtered(
          bus, 20 * GST_MSECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) result.ended = true;
      if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* e = nullptr;
        gst_message_parse_error(message, &e, nullptr);
        result.error = e ? e->message : "error";
        if (e) g_error_free(e);
      }
      if (message) gst_message_unref(message);
      if (enough && enough(seen, *p)) {
        result.stopped = true;
        break;
      }
    }
    gst_object_unref(bus);
    // The pipeline (its task reads the navigator) goes before the navigator.
    p.reset();
    nav.reset();
    return result;
  }

  Seen seen;
  bool dropLatePictures = false;
};

// Stream time of the first picture shown in a title after a menu.
std::optional<GstClockTime> TitleStart(Seen& s) {
  std::lock_guard guard(s.lock);
  if (s.titleCells.empty()) return std::nullopt;
  return s.titleCells.front();
}

// Audio and video stay together across the cells of a title: sound runs on
// without holes or overlaps beyond 40 ms, and each cell's first picture
// has sound within 40 ms of it.
void ExpectSoundInStepAcrossCells(Seen& s, GstClockTime from, GstClockTime to) {
  std::lock_guard guard(s.lock);
  const auto within40ms = [](GstClockTime a, GstClockTime b) {
    return (a > b ? a - b : b - a) <= 40 * GST_MSECOND;
  };
  std::vector<const Sample*> sound;
  for (const Sample& a : s.audio)
    if (a.pts >= from && a.pts < to) sound.push_back(&a);
  ASSERT_GT(sound.size(), 10u);
  for (std::size_t i = 1; i < sound.size(); ++i) {
    ASSERT_TRUE(within40ms(sound[i]->pts, sound[i - 1]->pts + sound[i - 1]->duration))
        << "audio at " << static_cast<double>(sound[i]->pts) / 1e6 << " ms follows one ending at "
        << static_cast<double>(sound[i - 1]->pts + sound[i - 1]->duration) / 1e6 << " ms";
  }
  for (GstClockTime cell : s.titleCells) {
    if (cell < from || cell >= to) continue;
    const bool heard = std::any_of(sound.begin(), sound.end(), [&](const Sample* a) {
      return a->pts <= cell + 40 * GST_MSECOND && a->pts + a->duration + 40 * GST_MSECOND >= cell;
    });
    EXPECT_TRUE(heard) << "no sound near the cell starting at " << static_cast<double>(cell) / 1e6 << " ms";
  }
}

TEST_F(DiscPipelineTest, DiscWithoutFirstPlayPlaysTitleOneToItsEnd) {
  const Result r = Play("plain", {}, {});
  ASSERT_TRUE(r.ended) << r.error;
  GstClockTime first = 0, last = 0;
  {
    std::lock_guard guard(seen.lock);
    // Title 1: 2 s in two chapters.
    EXPECT_EQ(seen.video.size(), 50u);
    ASSERT_FALSE(seen.video.empty());
    for (std::size_t i = 1; i < seen.video.size(); ++i)
      ASSERT_EQ(seen.video[i].pts - seen.video[i - 1].pts, kFrame) << "picture " << i;
    EXPECT_EQ(seen.titleCells.size(), 2u);
    ASSERT_FALSE(seen.audio.empty());
    first = seen.video.front().pts;
    last = seen.video.back().pts + kFrame;
    EXPECT_NEAR(ToneAt(seen.audio, first + GST_SECOND / 2), 440.0, 20.0);
  }
  ExpectSoundInStepAcrossCells(seen, first, last);
}

TEST_F(DiscPipelineTest, TimedStillHoldsItsTimeAndInfiniteStillWaitsForTheUser) {
  // The stills disc: a 1 s menu that stands 3 s more, then a menu whose
  // still lasts until the user acts.
  std::atomic<bool> skipped{false};
  const Result r = Play("stills", {}, [&skipped](Seen& s, DvdPipeline& p) {
    std::optional<Clock::time_point> still;
    {
      std::lock_guard guard(s.lock);
      still = s.infiniteStill;
    }
    if (!still || skipped) return false;
    if (Clock::now() - *still < std::chrono::milliseconds(1500)) return false;
    skipped = true;
    p.EndStill();
    return false;
  });
  // Skipping the button menu's still ends its program chain: the disc stops.
  ASSERT_TRUE(r.ended) << r.error;
  ASSERT_TRUE(skipped);
  std::lock_guard guard(seen.lock);
  ASSERT_TRUE(seen.firstPicture && seen.infiniteStill);
  const double timed = std::chrono::duration<double>(*seen.infiniteStill - *seen.firstPicture).count();
  EXPECT_GE(timed, 3.8) << "the 1 s menu and its 3 s still";
  EXPECT_LT(timed, 6.0);
}

TEST_F(DiscPipelineTest, AudioStreamChoiceIsHeardInBothFormats) {
  struct Case {
    int stream;
    double hertz;
  } cases[] = {{0, 440.0}, {1, 880.0}};  // AC-3, then MPEG audio
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    bool activated = false, chosen = false;
    // Button 1 of the root menu starts title 1; its first cell chooses the
    // stream (a menu offers only its own).
    const Result r = Play(
        "menus",
        [&](Navigator& nav, const NavEvent& e) {
          if (e.kind == NavEvent::Kind::StillFrame && !activated) {
            activated = true;
            nav.ActivateButton();
          }
          if (e.kind == NavEvent::Kind::CellChange && nav.Position().domain == Domain::Title && !chosen) {
            chosen = true;
            EXPECT_EQ(nav.SelectAudioStream(c.stream), NavStatus::kOk);
          }
        },
        [](Seen& s, DvdPipeline&) {
          const std::optional<GstClockTime> start = TitleStart(s);
          std::lock_guard guard(s.lock);
          return start && !s.audio.empty() && s.audio.back().pts > *start + 5 * GST_SECOND;
        });
    ASSERT_TRUE(r.stopped) << r.error;
    const GstClockTime start = *TitleStart(seen);
    {
      std::lock_guard guard(seen.lock);
      EXPECT_NEAR(ToneAt(seen.audio, start + GST_SECOND), c.hertz, 20.0);
      EXPECT_NEAR(ToneAt(seen.audio, start + 3 * GST_SECOND), c.hertz, 20.0);
    }
    // Title 1's three chapters are cells at 0, 2 and 4 s.
    ExpectSoundInStepAcrossCells(seen, start, start + 5 * GST_SECOND);
  }
}

TEST_F(DiscPipelineTest, SecondSubpictureStreamIsDrawnAndDisableHidesIt) {
  // Title 1's streams: a bar low (stream 1) and a bar high (stream 2), for
  // its first 2 s.
  enum class Choice { First, Second, Hidden };
  const auto play = [this](Choice choice) {
    bool activated = false, chosen = false;
    const Result r = Play(
        "menus",
        [&](Navigator& nav, const NavEvent& e) {
          if (e.kind == NavEvent::Kind::StillFrame && !activated) {
            activated = true;
            nav.ActivateButton();
          }
          if (e.kind == NavEvent::Kind::CellChange && nav.Position().domain == Domain::Title && !chosen) {
            chosen = true;
            EXPECT_EQ(nav.SelectSubpictureStream(choice == Choice::First ? 0 : 1), NavStatus::kOk);
            if (choice == Choice::Hidden) {
              EXPECT_EQ(nav.SetSubpicturesShown(false), NavStatus::kOk);
            }
          }
        },
        [](Seen& s, DvdPipeline&) {
          const std::optional<GstClockTime> start = TitleStart(s);
          std::lock_guard guard(s.lock);
          return start && !s.video.empty() && s.video.back().pts > *start + 1500 * GST_MSECOND;
        });
    EXPECT_TRUE(r.stopped) << r.error;
    // The picture 1 s into the title.
    const GstClockTime at = TitleStart(seen).value_or(0) + GST_SECOND;
    std::lock_guard guard(seen.lock);
    for (const Sample& s : seen.video)
      if (s.pts >= at && s.data.size() == 720u * 576 * 2) return s;
    ADD_FAILURE() << "no picture 1 s into the title";
    return Sample{};
  };
  const Sample first = play(Choice::First);
  const Sample second = play(Choice::Second);
  const Sample hidden = play(Choice::Hidden);
  ASSERT_FALSE(first.data.empty() || second.data.empty() || hidden.data.empty());
  constexpr int kX0 = 130, kX1 = 590;  // inside the bars
  EXPECT_GT(LumaDifference(first, hidden, kX0, 475, kX1, 505), 30.0) << "stream 1's bar low";
  EXPECT_LT(LumaDifference(first, hidden, kX0, 65, kX1, 95), 2.0);
  EXPECT_GT(LumaDifference(second, hidden, kX0, 65, kX1, 95), 30.0) << "stream 2's bar high";
  EXPECT_LT(LumaDifference(second, hidden, kX0, 475, kX1, 505), 2.0);
}

struct Colour {
  double y, cb, cr;
};

// The mean colour of a YUY2 picture's column at x = 200 (the left edge of
// the root menu's button frames) from row `top` to row `bottom`.
Colour LeftEdgeColour(const Sample& picture, int top, int bottom) {
  Colour c{0, 0, 0};
  int n = 0;
  for (int row = top; row < bottom; ++row) {
    // Y0 Cb Y1 Cr for each pair of pixels.
    const std::size_t at = static_cast<std::size_t>(row * 720 * 2 + 200 * 2);
    c.y += picture.data[at];
    c.cb += picture.data[at + 1];
    c.cr += picture.data[at + 3];
    ++n;
  }
  return {c.y / n, c.cb / n, c.cr / n};
}

// The disc's selection colour, yellow: bright, little blue, some red.
bool IsSelectionYellow(const Colour& c) { return c.y > 150 && c.cb < 80 && c.cr > 130; }

TEST_F(DiscPipelineTest, SelectedMenuButtonShowsInTheDiscsHighlightColour) {
  // The root menu's first button is selected at the start: its 6-pixel
  // frame is drawn in the disc's selection colour, yellow.
  const Result r = Play("menus", {}, [](Seen& s, DvdPipeline&) {
    std::lock_guard guard(s.lock);
    return s.infiniteStill && Clock::now() - *s.infiniteStill > std::chrono::seconds(1);
  });
  ASSERT_TRUE(r.stopped) << r.error;
  std::lock_guard guard(seen.lock);
  ASSERT_FALSE(seen.video.empty());
  const Sample& menu = seen.video.back();
  ASSERT_EQ(menu.data.size(), 720u * 576 * 2);
  const Colour edge = LeftEdgeColour(menu, 110, 170);
  EXPECT_GT(edge.y, 150) << "bright";
  EXPECT_LT(edge.cb, 80) << "yellow has little blue";
  EXPECT_GT(edge.cr, 130) << "and some red";
}

TEST_F(DiscPipelineTest, MenuShowsAllItsPicturesBeforeItsStill) {
  // The root menu is 1 s of 25 pictures ending in an infinite still: its
  // last picture in display order is a reference the decoder holds back for
  // reordering, and it must still be shown when the still begins.
  const Result r = Play("menus", {}, [](Seen& s, DvdPipeline&) {
    std::lock_guard guard(s.lock);
    return s.infiniteStill && Clock::now() - *s.infiniteStill > std::chrono::seconds(1);
  });
  ASSERT_TRUE(r.stopped) << r.error;
  std::lock_guard guard(seen.lock);
  ASSERT_FALSE(seen.video.empty());
  const GstClockTime first = seen.video.front().pts;
  for (GstClockTime i = 0; i < 25; ++i) {
    const bool shown = std::any_of(seen.video.begin(), seen.video.end(), [&](const Sample& picture) {
      return picture.pts + GST_MSECOND >= first + i * kFrame && picture.pts <= first + i * kFrame + GST_MSECOND;
    });
    EXPECT_TRUE(shown) << "picture " << i << " of the menu";
  }
}

TEST_F(DiscPipelineTest, NewButtonSelectionDuringAStillIsShownPromptly) {
  // 2.5 s into the root menu's infinite still, long after its last picture
  // was shown, button 2 is selected: within half a second a picture shows
  // its frame in the selection colour and button 1's frame without it, on
  // a sink that drops late pictures as the player's video window does.
  dropLatePictures = true;
  std::atomic<bool> selected{false};
  std::optional<Clock::time_point> selectedAt;
  const Result r = Play(
      "menus",
      [&](Navigator& nav, const NavEvent& e) {
        if (e.kind != NavEvent::Kind::StillFrame || selected) return;
        std::lock_guard guard(seen.lock);
        if (!seen.infiniteStill || Clock::now() - *seen.infiniteStill < std::chrono::milliseconds(2500)) return;
        EXPECT_EQ(nav.SelectButton(2), NavStatus::kOk);
        selectedAt = Clock::now();
        selected = true;
      },
      [&](Seen& s, DvdPipeline&) {
        if (!selected) return false;
        std::lock_guard guard(s.lock);
        return Clock::now() - *selectedAt > std::chrono::milliseconds(500);
      });
  ASSERT_TRUE(r.stopped) << r.error;
  std::lock_guard guard(seen.lock);
  ASSERT_FALSE(seen.video.empty());
  const Sample& menu = seen.video.back();
  ASSERT_EQ(menu.data.size(), 720u * 576 * 2);
  EXPECT_TRUE(IsSelectionYellow(LeftEdgeColour(menu, 260, 320))) << "button 2 selected";
  EXPECT_FALSE(IsSelectionYellow(LeftEdgeColour(menu, 110, 170))) << "button 1 no longer";
}

TEST_F(DiscPipelineTest, ScanningATitleJumpsThroughItsVobus) {
  // Title 1 (6 s, 150 pictures, cells of 2 s) scanned at 4x from the
  // moment its first picture is read: the navigator jumps through the
  // VOBUs (each jump comes back as a HopChannel the source keeps to
  // itself) and a few pictures stand for the title.
  bool activated = false;
  int jumps = 0;
  std::atomic<bool> scanning{false}, titleLeft{false};
  const Result r = Play(
      "menus",
      [&](Navigator& nav, const NavEvent& e) {
        if (e.kind == NavEvent::Kind::StillFrame && !activated) {
          activated = true;
          nav.ActivateButton();
        }
        if (scanning && e.kind == NavEvent::Kind::VtsChange && e.vts.newDomain != Domain::Title) titleLeft = true;
        if (scanning && !titleLeft && e.kind == NavEvent::Kind::HopChannel) ++jumps;
      },
      [&](Seen& s, DvdPipeline& p) {
        if (TitleStart(s) && !scanning) {
          scanning = true;
          EXPECT_TRUE(p.Scan(4.0));
        }
        return titleLeft.load();
      },
      std::chrono::seconds(4));
  ASSERT_TRUE(r.stopped) << "the title did not end within 4 s";
  EXPECT_GE(jumps, 2);
  std::lock_guard guard(seen.lock);
  ASSERT_FALSE(seen.titleCells.empty());
  const GstClockTime start = seen.titleCells.front();
  const auto shown = std::count_if(seen.video.begin(), seen.video.end(),
                                   [start](const Sample& picture) { return picture.pts >= start; });
  EXPECT_LT(shown, 20) << "pictures of the title";
}

TEST_F(DiscPipelineTest, SlowForwardShowsEveryPictureAtItsRate) {
  // Title 1 played at half speed from the moment its first picture is
  // read: for 2 s every picture follows the one before (no VOBU jumps),
  // and about half as many come as at normal speed.
  bool activated = false;
  std::optional<Clock::time_point> slowSince;
  std::size_t picturesBefore = 0;
  const Result r = Play(
      "menus",
      [&](Navigator& nav, const NavEvent& e) {
        if (e.kind == NavEvent::Kind::StillFrame && !activated) {
          activated = true;
          nav.ActivateButton();
        }
      },
      [&](Seen& s, DvdPipeline& p) {
        if (!slowSince && TitleStart(s)) {
          EXPECT_TRUE(p.Scan(0.5));
          std::lock_guard guard(s.lock);
          slowSince = Clock::now();
          picturesBefore = s.video.size();
        }
        return slowSince && Clock::now() - *slowSince > std::chrono::seconds(2);
      });
  ASSERT_TRUE(r.stopped) << r.error;
  std::lock_guard guard(seen.lock);
  ASSERT_GT(seen.video.size(), picturesBefore);
  // The first pictures after the change may still be the queued ones.
  std::vector<GstClockTime> slow;
  for (std::size_t i = picturesBefore; i < seen.video.size(); ++i) slow.push_back(seen.video[i].pts);
  EXPECT_GE(slow.size(), 15u);
  EXPECT_LE(slow.size(), 35u) << "pictures in 2 s at half speed";
  ASSERT_GE(slow.size(), 10u);
  for (std::size_t i = slow.size() - 8; i < slow.size(); ++i)
    EXPECT_NEAR(static_cast<double>(slow[i] - slow[i - 1]), static_cast<double>(kFrame), GST_MSECOND)
        << "picture " << i << " follows the one before";
}

// Runs a tool with its arguments (no shell); true when it succeeded.
bool RunTool(const std::vector<std::string>& args, const std::string& folder) {
  std::vector<gchar*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  gchar** env = g_environ_setenv(g_get_environ(), "VIDEO_FORMAT", "PAL", TRUE);
  gint status = -1;
  GError* error = nullptr;
  gchar* out = nullptr;
  gchar* err = nullptr;
  const gboolean ran =
      g_spawn_sync(folder.c_str(), argv.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status, &error);
  g_strfreev(env);
  const bool ok = ran && g_spawn_check_wait_status(status, nullptr);
  if (ran && !ok) ADD_FAILURE() << args[0] << " failed: " << (err ? err : "");
  g_free(out);
  g_free(err);
  if (error) {
    ADD_FAILURE() << args[0] << ": " << error->message;
    g_error_free(error);
  }
  return ok;
}

TEST_F(DiscPipelineTest, LinearPcmSoundPlays) {
  // A 2 s title with a 660 Hz tone as 16-bit linear PCM, authored here.
  gchar* made = g_dir_make_tmp("dvd-lpcm-XXXXXX", nullptr);
  ASSERT_TRUE(made);
  const std::string folder = made;
  g_free(made);
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      for (const char* file : {"disc/VIDEO_TS/VIDEO_TS.IFO", "disc/VIDEO_TS/VIDEO_TS.BUP", "disc/VIDEO_TS/VTS_01_0.IFO",
                               "disc/VIDEO_TS/VTS_01_0.BUP", "disc/VIDEO_TS/VTS_01_1.VOB", "lpcm.mpg"})
        g_remove((folder + "/" + file).c_str());
      for (const char* dir : {"disc/VIDEO_TS", "disc/AUDIO_TS", "disc", ""}) g_rmdir((folder + "/" + dir).c_str());
    }
  } cleanup{folder};
  ASSERT_TRUE(RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc2=size=720x576:rate=25:duration=2", "-f", "lavfi", "-i",
                       "sine=frequency=660:sample_rate=48000:duration=2", "-c:v", "mpeg2video", "-b:v", "1200k",
                       "-g", "12", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-aspect", "4:3",
                       "-c:a", "pcm_dvd", "-ac", "2", "-f", "dvd", "-muxrate", "10080000", "-packetsize", "2048",
                       "lpcm.mpg"},
                      folder));
  ASSERT_TRUE(RunTool({"dvdauthor", "-o", "disc", "-t", "lpcm.mpg"}, folder));
  ASSERT_TRUE(RunTool({"dvdauthor", "-o", "disc", "-T"}, folder));
  const Result r = Play(folder + "/disc", {}, {});
  EXPECT_TRUE(r.ended) << r.error;
  {
    std::lock_guard guard(seen.lock);
    EXPECT_EQ(seen.video.size(), 50u);
    ASSERT_FALSE(seen.video.empty());
    const GstClockTime first = seen.video.front().pts;
    EXPECT_NEAR(ToneAt(seen.audio, first + GST_SECOND / 2), 660.0, 20.0);
    EXPECT_GT(Level(seen.audio, 0, first + GST_SECOND / 2, first + 3 * GST_SECOND / 2), 1000);
  }
}

}  // namespace
}  // namespace solvanta::dvd
