// The Video CD source inside real pipelines, over a disc in memory that
// holds a stream made by ffmpeg's Video CD target.
#include "player/disc/vcd_source.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "player/disc/tests/fake_sector_device.h"

namespace solvanta {
namespace {

using testing::FakeSectorDevice;

// Hands the element a view of one shared disc.
class SharedDisc : public SectorDevice {
 public:
  explicit SharedDisc(std::shared_ptr<FakeSectorDevice> disc) : disc_(std::move(disc)) {}
  std::optional<std::pair<int, int>> TrackExtent(int track) override { return disc_->TrackExtent(track); }
  bool ReadMode2(int lba, std::span<std::uint8_t, kMode2SectorSize> sector) override {
    return disc_->ReadMode2(lba, sector);
  }

 private:
  std::shared_ptr<FakeSectorDevice> disc_;
};

struct RunResult {
  bool endOfStream = false;
  QString error;
  int videoFrames = 0;
};

void CountFrame(GstElement*, GstBuffer*, GstPad*, gpointer count) { ++*static_cast<int*>(count); }

RunResult Play(const char* uri) {
  RunResult result;
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* video = gst_element_factory_make("fakesink", nullptr);
  GstElement* audio = gst_element_factory_make("fakesink", nullptr);
  g_object_set(video, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
  g_object_set(audio, "sync", FALSE, nullptr);
  g_signal_connect(video, "handoff", G_CALLBACK(CountFrame), &result.videoFrames);
  g_object_set(playbin, "uri", uri, "video-sink", video, "audio-sink", audio, nullptr);
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(playbin);
  const auto types = static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
  if (GstMessage* message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, types)) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
      result.endOfStream = true;
    } else {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      result.error = QString::fromUtf8(error->message);
      g_error_free(error);
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return result;
}

class VcdSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(RegisterVcdSource());
  }
  void TearDown() override { SetVcdSourceDeviceOpener(OpenCdromSectorDevice); }

  // One second of NTSC Video CD program stream from ffmpeg.
  static std::vector<std::uint8_t> VideoCdStream(const QString& dir) {
    const QString path = dir + QStringLiteral("/track.mpg");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=30000/1001:duration=1",
                  "-f", "lavfi", "-i", "sine=duration=1:sample_rate=44100", "-target", "ntsc-vcd", "-y",
                  path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(VcdSourceTest, PlaysATrackOfRawSectorsToTheEnd) {
  QTemporaryDir dir;
  const std::vector<std::uint8_t> stream = VideoCdStream(dir.path());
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

TEST_F(VcdSourceTest, MissingTrackOrDriveIsAnError) {
  auto disc = std::make_shared<FakeSectorDevice>();
  disc->AddTrack(std::vector<std::uint8_t>(4096, 0x55), 2);
  SetVcdSourceDeviceOpener([&](const QString&) { return std::make_unique<SharedDisc>(disc); });
  RunResult result = Play("vcd:///dev/sr0@5");
  EXPECT_FALSE(result.endOfStream);
  EXPECT_TRUE(result.error.contains(QStringLiteral("track 5"))) << result.error.toStdString();

  SetVcdSourceDeviceOpener([](const QString&) { return std::unique_ptr<SectorDevice>(); });
  result = Play("vcd:///dev/sr0@2");
  EXPECT_FALSE(result.endOfStream);
  EXPECT_FALSE(result.error.isEmpty());
}

}  // namespace
}  // namespace solvanta
