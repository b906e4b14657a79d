// What the video window's picture path costs: plays a clip at normal speed
// through playbin into the video window (or, for the baseline, into a
// fakesink that syncs the same way) and prints the process's CPU seconds per
// second of playback and the pictures the sink rendered and dropped.
//   picture_path_bench [--kovalmo KOVALMO.so] [--surface auto|raster|opengl]
//                      [--baseline] [--seconds N] FILE
#include <gst/gst.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "player/playback/video/picture_views.h"
#include "player/playback/video/video_window.h"
#include "player/playback/video/video_window_owner.h"
#include "player/shell/engine_api.h"

namespace {

using solvanta::CVideoWindow;

// Gives the window the host it has to be built with: commands, status updates and typed characters
// are dropped, the settings are default-constructed, and there is no main window to act on.
class BenchHost : public solvanta::EngineHost {
 public:
  void PostCommand(int) override {}
  void PostUpdateStatus() override {}
  const solvanta::PlayerSettings& Settings() const override { return settings_; }
  QWidget* MainWindow() override { return nullptr; }
  void HandleChar(QChar) override {}

 private:
  solvanta::PlayerSettings settings_;
};

// Answers the window's queries with fixed values and ignores its notifications, so nothing the
// window reports can change the course of a run.
class BenchOwner : public solvanta::VideoWindowOwner {
 public:
  void OnWindowCommand(int) override {}
  void OnPositionTimer() override {}
  void OnGraphNotify() override {}
  int EngineState() const override { return 2; }
  int BalanceChoice() const override { return 0; }
  bool IsStillImage() const override { return false; }
};

// RUSAGE_SELF sums all threads of the process, so GStreamer's streaming threads count as well as
// the Qt thread. The total runs from process start, so callers subtract two readings.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Returns 2, so that wrong arguments differ from a failed load or playback, which exit with 1.
int Usage() {
  std::fprintf(stderr,
               "usage: picture_path_bench [--kovalmo SO] [--surface auto|raster|opengl] "
               "[--baseline] [--seconds N] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // GStreamer and Qt each take their own options out of argv, so both must run before the loop
  // below, which rejects options it does not know.
  gst_init(&argc, &argv);
  QApplication app(argc, argv);
  std::string plugin, surface = "auto", file;
  bool baseline = false;
  int seconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that lacks its value because it comes last fails this test and falls through to
    // the usage message.
    if (arg == "--kovalmo" && i + 1 < argc) plugin = argv[++i];
    else if (arg == "--surface" && i + 1 < argc) surface = argv[++i];
    else if (arg == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (arg == "--baseline") baseline = true;
    else if (!arg.empty() && arg[0] != '-' && file.empty()) file = arg;
    else return Usage();
  }
  if (file.empty()) return Usage();
  if (!plugin.empty()) {
    GError* error = nullptr;
    GstPlugin* loaded = gst_plugin_load_file(plugin.c_str(), &error);
    if (!loaded) {
      std::fprintf(stderr, "cannot load %s: %s\n", plugin.c_str(), error ? error->message : "?");
      return 1;
    }
    // Gives back only this reference; the plugin's elements stay registered for playbin to find.
    gst_object_unref(loaded);
  }
  // Any other value, auto among them, overrides nothing.
  if (surface == "raster") solvanta::OverrideSurfaceKind(solvanta::SurfaceKind::Raster);
  if (surface == "opengl") solvanta::OverrideSurfaceKind(solvanta::SurfaceKind::OpenGl);

  BenchHost host;
  BenchOwner owner;
  CVideoWindow window(host, owner);
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* sink = baseline ? gst_element_factory_make("fakesink", "Video Renderer")
                              : window.CreateVideoSink();
  // A fakesink does not sync by default and would take pictures as fast as they are decoded; qos
  // makes it report lateness upstream.
  if (baseline) g_object_set(sink, "sync", TRUE, "qos", TRUE, nullptr);
  const QByteArray uri = QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(file.c_str())).absoluteFilePath())
                             .toEncoded();
  // The audio fakesink keeps its default of not syncing, so sound is decoded and discarded without
  // pacing playback.
  g_object_set(playbin, "uri", uri.constData(), "video-sink", sink, "audio-sink",
               gst_element_factory_make("fakesink", nullptr), nullptr);

  gst_element_set_state(playbin, GST_STATE_PAUSED);
  // The change to PAUSED is asynchronous; waiting for it, for at most 10 seconds, keeps the cost
  // of finding decoders and prerolling out of the measurement.
  gst_element_get_state(playbin, nullptr, nullptr, 10 * GST_SECOND);
  if (!baseline) {
    window.SetVideoSize(1, 1);
    window.ShowVideo();
  }
  const double cpuStart = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  gst_element_set_state(playbin, GST_STATE_PLAYING);

  GstBus* bus = gst_element_get_bus(playbin);
  bool failed = false;
  // exit(), not quit(): quit() first asks the windows to close, and the video
  // window answers a close by asking its main window to close the clip.
  QTimer poll;
  // Runs on the Qt thread inside exec(), so `failed` needs no lock. End of stream and errors both
  // leave the loop, but only an error changes the exit status.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    while (GstMessage* message = gst_bus_pop_filtered(
               bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::fprintf(stderr, "error: %s\n", error ? error->message : "?");
        if (error) g_error_free(error);
        failed = true;
      }
      gst_message_unref(message);
      QCoreApplication::exit(0);
    }
    // With the default of 0 the clip plays to its end. The limit is checked once per tick, so a
    // run can overshoot it slightly; the real elapsed time is what gets divided by.
    if (seconds > 0 && wall.elapsed() >= seconds * 1000) QCoreApplication::exit(0);
  });
  poll.start(20);
  app.exec();
  // Both readings are taken before the pipeline is torn down, so shutdown is not counted.
  const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
  const double cpu = CpuSeconds() - cpuStart;

  guint64 rendered = 0, dropped = 0;
  GstStructure* stats = nullptr;
  // Read while playbin still holds the sink. The returned structure belongs to the caller, and
  // without one both counts stay 0.
  g_object_get(sink, "stats", &stats, nullptr);
  if (stats) {
    gst_structure_get_uint64(stats, "rendered", &rendered);
    gst_structure_get_uint64(stats, "dropped", &dropped);
    gst_structure_free(stats);
  }
  // An element must reach NULL before its last reference goes; this also stops the streaming
  // threads before `window` is destroyed at the end of main.
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(playbin);
  // 3 CPU seconds over 10 seconds print as 0.300; several busy threads can push the figure above
  // 1.
  std::printf("%s\t%s\tcpu_s_per_s=%.3f\twall_s=%.2f\trendered=%llu\tdropped=%llu\n",
              QFileInfo(QString::fromLocal8Bit(file.c_str())).fileName().toLocal8Bit().constData(),
              baseline ? "fakesink" : surface.c_str(), cpu / elapsed, elapsed,
              static_cast<unsigned long long>(rendered), static_cast<unsigned long long>(dropped));
  return failed ? 1 : 0;
}
