// The Video CD source inside real pipelines, over a disc in memory that
// holds a stream made by ffmpeg's Video CD target.
#include "player/disc/vcd_source.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <optional>

#include "player/disc/tests/fake_sector_device.h"

namespace solvanta {
namespace {

using testing::FakeSectorDevice;

// Hands the element a view of one shared disc.
class SharedDisc : public SectorDevice {
 public:
  // The opener has to return a new unique_ptr, which the element destroys when it stops. Holding
  // the disc through a shared_ptr keeps it alive beyond that.
  explicit SharedDisc(std::shared_ptr<FakeSectorDevice> disc) : disc_(std::move(disc)) {}
  std::optional<std::pair<int, int>> TrackExtent(int track) override { return disc_->TrackExtent(track); }
  bool ReadMode2(int lba, std::span<std::uint8_t, kMode2SectorSize> sector) override {
    return disc_->ReadMode2(lba, sector);
  }

 private:
  std::shared_ptr<FakeSectorDevice> disc_;
};

// What one run of Play left behind. A run that times out has neither `endOfStream` nor an `error`
// text.
struct RunResult {
  bool endOfStream = false;
  QString error;
  int videoFrames = 0;            // after the seek, when there was one
  GstClockTime firstPicture = 0;  // time of the first of them
};

// Written by the video sink's streaming thread while Play resets and reads it on the test thread,
// hence the atomics.
struct FrameCounter {
  std::atomic<int> frames{0};
  std::atomic<GstClockTime> first{GST_CLOCK_TIME_NONE};
};

// Only the picture that finds the count at zero stores its time, so setting `frames` back to 0
// also makes the next picture the new first one.
void CountFrame(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
  auto* counter = static_cast<FrameCounter*>(data);
  if (counter->frames++ == 0) counter->first = GST_BUFFER_PTS(buffer);
}

// Plays `uri` to its end through playbin; with `seekTo`, first pauses,
// seeks there and counts only the pictures from then on.
RunResult Play(const char* uri, std::optional<GstClockTime> seekTo = std::nullopt) {
  RunResult result;
  FrameCounter counter;
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* video = gst_element_factory_make("fakesink", nullptr);
  GstElement* audio = gst_element_factory_make("fakesink", nullptr);
  // Without clock sync the sinks take pictures as fast as they are decoded, so a run is not tied
  // to the stream's length. fakesink emits "handoff" only when signal-handoffs is on.
  g_object_set(video, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
  g_object_set(audio, "sync", FALSE, nullptr);
  g_signal_connect(video, "handoff", G_CALLBACK(CountFrame), &counter);
  // playbin takes over the floating references of both sinks, which is why only playbin is
  // unreferenced at the end.
  g_object_set(playbin, "uri", uri, "video-sink", video, "audio-sink", audio, nullptr);
  if (seekTo) {
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    // Pausing finishes asynchronously. The seek needs a prerolled pipeline, so this waits up to 30
    // seconds; if the preroll fails, no seek is made and the error message stays on the bus for
    // the wait below.
    if (gst_element_get_state(playbin, nullptr, nullptr, 30 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS) {
      counter.frames = 0;
      // The flush drops data already queued from the old position. The key unit flag lets playback
      // begin at a key picture, which can lie before the requested time.
      const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT);
      if (!gst_element_seek_simple(playbin, GST_FORMAT_TIME, flags, static_cast<gint64>(*seekTo))) {
        result.error = QStringLiteral("seek refused");
      }
      // A flushing seek makes the sinks preroll again, so wait for that before going on to
      // PLAYING.
      gst_element_get_state(playbin, nullptr, nullptr, 30 * GST_SECOND);
    }
  }
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(playbin);
  const auto types = static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
  // After 30 seconds without either message this yields null, and the result keeps `endOfStream`
  // false.
  if (GstMessage* message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, types)) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
      // A refused seek has already set the error; the stream would then play from the start and
      // reach its end, which must not pass for success.
      result.endOfStream = result.error.isEmpty();
    } else {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      result.error = QString::fromUtf8(error->message);
      g_error_free(error);
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  // Going to NULL ends the streaming threads, so CountFrame cannot touch `counter` while it is
  // read below or after it leaves scope.
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  result.videoFrames = counter.frames;
  result.firstPicture = counter.first;
  return result;
}

// Registers the element once for the suite and gives the tests a generated stream to put on their
// discs.
class VcdSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(RegisterVcdSource());
  }
  // The opener is global and the tests install lambdas that capture their locals by reference, so
  // it must be replaced once a test body has ended.
  void TearDown() override { SetVcdSourceDeviceOpener(OpenCdromSectorDevice); }

  // `seconds` of NTSC Video CD program stream from ffmpeg.
  static std::vector<std::uint8_t> VideoCdStream(const QString& dir, int seconds) {
    const QString path = dir + QStringLiteral("/track.mpg");
    QProcess ffmpeg;
    // Both inputs are generated by ffmpeg's lavfi sources, so no media file is needed. The rate
    // 30000/1001 is 29.97 pictures a second.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "lavfi", "-i", QStringLiteral("testsrc=size=352x240:rate=30000/1001:duration=%1").arg(seconds),
                  "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1:sample_rate=44100").arg(seconds), "-target", "ntsc-vcd", "-y",
                  path});
    // A missing ffmpeg, a timeout or a failed run all give an empty vector, which the tests assert
    // against before they use the stream.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(VcdSourceTest, PlaysATrackOfRawSectorsToTheEnd) {
  QTemporaryDir dir;
  const std::vector<std::uint8_t> stream = VideoCdStream(dir.path(), 1);
  ASSERT_FALSE(stream.empty()) << "ffmpeg could not make the stream";
  auto disc = std::make_shared<FakeSectorDevice>();
  disc->AddTrack(std::vector<std::uint8_t>(4096, 0x55), 2);  // the file system's track
  disc->AddTrack(stream, 15);
  QString openedDevice;
  SetVcdSourceDeviceOpener([&](const QString& device) {
    openedDevice = device;
    return std::make_unique<SharedDisc>(disc);
  });

  const RunResult result = Play("vcd:///dev/sr7@2");
  EXPECT_TRUE(result.endOfStream) << result.error.toStdString();
  EXPECT_EQ(openedDevice, QStringLiteral("/dev/sr7"));
  EXPECT_GE(result.videoFrames, 28);  // one second at 29.97 pictures a second
}

// The demuxer reads the track by byte offsets, so a seek lands mid-track.
TEST_F(VcdSourceTest, SeeksWithinATrack) {
  QTemporaryDir dir;
  const std::vector<std::uint8_t> stream = VideoCdStream(dir.path(), 4);
  ASSERT_FALSE(stream.empty()) << "ffmpeg could not make the stream";
  auto disc = std::make_shared<FakeSectorDevice>();
  disc->AddTrack(stream, 15);
  SetVcdSourceDeviceOpener([&](const QString&) { return std::make_unique<SharedDisc>(disc); });

  // Starts 3 seconds into a 4-second track, which leaves about 30 pictures to play.
  const RunResult result = Play("vcd:///dev/sr0@1", 3 * GST_SECOND);
  EXPECT_TRUE(result.endOfStream) << result.error.toStdString();
  // One second and a little before it, back to the key picture: not four.
  EXPECT_GE(result.videoFrames, 25);
  // The whole track would give about 120 pictures, so the upper bound fails if the seek had no
  // effect.
  EXPECT_LE(result.videoFrames, 60);
  EXPECT_GE(result.firstPicture, 2 * GST_SECOND);
}

TEST_F(VcdSourceTest, MissingTrackOrDriveIsAnError) {
  auto disc = std::make_shared<FakeSectorDevice>();
  disc->AddTrack(std::vector<std::uint8_t>(4096, 0x55), 2);
  SetVcdSourceDeviceOpener([&](const QString&) { return std::make_unique<SharedDisc>(disc); });
  // The disc holds one track, so the drive opens but the track does not; the message has to name
  // the track asked for.
  RunResult result = Play("vcd:///dev/sr0@5");
  EXPECT_FALSE(result.endOfStream);
  EXPECT_TRUE(result.error.contains(QStringLiteral("track 5"))) << result.error.toStdString();

  // A null device stands for a drive that cannot be opened. Start must report that as an error and
  // not use the pointer.
  SetVcdSourceDeviceOpener([](const QString&) { return std::unique_ptr<SectorDevice>(); });
  result = Play("vcd:///dev/sr0@2");
  EXPECT_FALSE(result.endOfStream);
  EXPECT_FALSE(result.error.isEmpty());
}

}  // namespace
}  // namespace solvanta
