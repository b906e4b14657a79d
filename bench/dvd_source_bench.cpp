// The cost of playing a DVD title against the same MPEG-2 program stream as
// a clip: the DVD through the navigator, our source element and Kovalmo
// (DvdPipeline), the clip through playbin (which picks Kovalmo too), both at
// normal speed into syncing fake sinks, one after the other in this process.
// Prints a Markdown table row per run: pictures, seconds, CPU seconds (user +
// system) per second of playback.
//   dvd_source_bench CLIP DVD_FOLDER [ROUNDS]
#include <gst/gst.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "player/dvd/navigator.h"
#include "player/dvd/source/dvd_pipeline.h"
#include "player/dvd/source/navigator_reader.h"

namespace {

using solvanta::dvd::DvdPipeline;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A syncing fake sink that counts what it gets.
GstElement* CountingSink(std::atomic<int>* count) {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
  g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                     static_cast<std::atomic<int>*>(data)->fetch_add(1);
                   }),
                   count);
  return sink;
}

struct Measured {
  int pictures = 0;
  double seconds = 0;
  double cpu = 0;
  bool ok = false;
};

// Plays `pipeline` to its end of stream (or an error, or 10 minutes).
Measured Measure(GstElement* pipeline, const std::function<bool()>& start, std::atomic<int>& pictures) {
  Measured m;
  const double cpuBefore = CpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  if (!start()) return m;
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 600 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  m.ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::fprintf(stderr, "error: %s\n", error ? error->message : "?");
    if (error) g_error_free(error);
  }
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  m.cpu = CpuSeconds() - cpuBefore;
  m.pictures = pictures.load();
  return m;
}

Measured PlayClip(const std::string& clip) {
  std::atomic<int> pictures{0}, sound{0};
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  gchar* uri = gst_filename_to_uri(clip.c_str(), nullptr);
  g_object_set(playbin, "uri", uri, "video-sink", CountingSink(&pictures), "audio-sink", CountingSink(&sound), nullptr);
  g_free(uri);
  Measured m = Measure(
      playbin, [playbin] { return gst_element_set_state(playbin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; },
      pictures);
  // The comparison holds only if playbin chose Kovalmo too.
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(playbin));
  GValue item = G_VALUE_INIT;
  bool kovalmo = false;
  while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
    if (factory && std::string(GST_OBJECT_NAME(factory)) == "kovalmo") kovalmo = true;
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  if (!kovalmo) {
    std::fprintf(stderr, "playbin did not choose Kovalmo\n");
    m.ok = false;
  }
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return m;
}

Measured PlayDvd(const std::string& folder) {
  std::atomic<int> pictures{0}, sound{0};
  std::string error;
  std::unique_ptr<solvanta::dvd::Navigator> nav = solvanta::dvd::OpenNavigator(folder, &error);
  if (!nav) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {};
  }
  solvanta::dvd::Navigator& n = *nav;
  auto reader = std::make_unique<solvanta::dvd::NavigatorPackReader>(n, [&n](const solvanta::dvd::NavEvent& e) {
    if (e.kind == solvanta::dvd::NavEvent::Kind::NoFirstPlay) n.PlayTitle(1);
  });
  std::unique_ptr<DvdPipeline> p =
      DvdPipeline::Build(std::move(reader), CountingSink(&pictures), CountingSink(&sound), &error);
  if (!p) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {};
  }
  const Measured m = Measure(p->pipeline(), [&p] { return p->Run(); }, pictures);
  p.reset();
  return m;
}

void Row(const char* what, const Measured& m) {
  std::printf("| %s | %d | %.1f | %.3f |%s\n", what, m.pictures, m.seconds, m.seconds > 0 ? m.cpu / m.seconds : 0,
              m.ok ? "" : " (did not end)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CLIP DVD_FOLDER [ROUNDS]\n", argv[0]);
    return 2;
  }
  gst_init(&argc, &argv);
  GError* error = nullptr;
  GstPlugin* plugin = gst_plugin_load_file(KOVALMO_PLUGIN_FILE, &error);
  if (!plugin) {
    std::fprintf(stderr, "cannot load Kovalmo: %s\n", error ? error->message : "?");
    return 1;
  }
  gst_object_unref(plugin);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 2;
  std::printf("| Playback | Pictures | Seconds | CPU s per s |\n|---|---|---|---|\n");
  // Alternating, so that a change in the machine's load falls on both.
  for (int i = 0; i < rounds; ++i) {
    Row("clip (playbin, Kovalmo)", PlayClip(argv[1]));
    Row("DVD title (navigator, source, Kovalmo)", PlayDvd(argv[2]));
  }
  return 0;
}
