// The real graph over playbin, on small generated clips whose pictures are
// flat greys numbered by their luma (16 + 4 n), with app sinks in place of
// the screen and the sound card so the tests can look at what is shown and
// heard.
#include "player/playback/graph/playbin_graph.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "player/playback/filter_discovery.h"
#include "player/playback/graph/media_framework.h"

namespace solvanta::graph {
namespace {

QString Media(const char* name) { return QStringLiteral(SOLVANTA_CLIP_MEDIA_DIR "/") + QLatin1String(name); }

constexpr qint64 kFrame = 400000;  // 25 pictures a second

class PlaybinGraphTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMediaFramework({QStringLiteral(KOVALMO_PLUGIN_FILE)}); }

  void SetUp() override {
    video_ = gst_element_factory_make("appsink", "test video");
    g_object_set(video_, "sync", TRUE, "drop", TRUE, "max-buffers", 1, "wait-on-eos", FALSE, nullptr);
    GstCaps* vcaps = gst_caps_from_string("video/x-raw,format=I420");
    g_object_set(video_, "caps", vcaps, nullptr);
    gst_caps_unref(vcaps);
    audio_ = gst_element_factory_make("appsink", "test audio");
    g_object_set(audio_, "sync", TRUE, "drop", TRUE, "max-buffers", 1, "wait-on-eos", FALSE, nullptr);
    GstCaps* acaps = gst_caps_from_string("audio/x-raw,format=S16LE,channels=2,layout=interleaved");
    g_object_set(audio_, "caps", acaps, nullptr);
    gst_caps_unref(acaps);
    gst_object_ref(video_);
    gst_object_ref(audio_);
    graph_.SetVideoSink(video_);
    graph_.SetAudioSink(audio_);
  }

  void TearDown() override {
    graph_.Shutdown();
    gst_object_unref(video_);
    gst_object_unref(audio_);
  }

  // Number of the picture the video sink shows, from its mean luma.
  std::optional<int> ShownPicture() {
    GstSample* sample = nullptr;
    g_object_get(video_, "last-sample", &sample, nullptr);
    if (sample == nullptr) return std::nullopt;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    std::optional<int> number;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const std::size_t luma = 320 * 240;
      double sum = 0;
      for (std::size_t i = 0; i < luma && i < map.size; ++i) sum += map.data[i];
      number = static_cast<int>(std::lround((sum / luma - 16.0) / 4.0));
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return number;
  }

  // Peak of each channel in the audio sink's newest buffer.
  std::pair<int, int> AudioPeaks() {
    GstSample* sample = nullptr;
    g_object_get(audio_, "last-sample", &sample, nullptr);
    if (sample == nullptr) return {-1, -1};
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    int left = 0;
    int right = 0;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const auto* samples = reinterpret_cast<const qint16*>(map.data);
      for (std::size_t i = 0; i + 1 < map.size / 2; i += 2) {
        left = std::max(left, std::abs(static_cast<int>(samples[i])));
        right = std::max(right, std::abs(static_cast<int>(samples[i + 1])));
      }
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return {left, right};
  }

  qint64 Position() {
    qint64 now = -1;
    EXPECT_EQ(graph_.CurrentPosition(&now), kOk);
    return now;
  }

  PlaybinGraph graph_{10000};
  GstElement* video_ = nullptr;
  GstElement* audio_ = nullptr;
};

struct ClipCase {
  const char* file;
  friend void PrintTo(const ClipCase& clip, std::ostream* out) { *out << clip.file; }
  bool video;
  bool audio;
};

class PlaysEveryKind : public PlaybinGraphTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(PlaysEveryKind, OpensPausedOnTheFirstPictureThenRuns) {
  const ClipCase& clip = GetParam();
  ASSERT_EQ(graph_.Render(Media(clip.file)), kOk) << graph_.ErrorText().toStdString();
  EXPECT_EQ(graph_.HasVideo(), clip.video);
  EXPECT_EQ(graph_.HasAudio(), clip.audio);
  EXPECT_TRUE(graph_.IsSeekable());
  qint64 length = 0;
  ASSERT_EQ(graph_.StopPosition(&length), kOk);
  EXPECT_NEAR(static_cast<double>(length), 2e7, 1.5e6);
  if (clip.video) {
    EXPECT_EQ(graph_.FrameDuration(), kFrame);
    EXPECT_EQ(ShownPicture(), 0);
  }
  ASSERT_EQ(graph_.Run(), kOk);
  QThread::msleep(600);
  EXPECT_GT(Position(), 3000000);
  if (clip.video) {
    EXPECT_GT(ShownPicture().value_or(0), 5);
  }
  if (clip.audio) {
    EXPECT_GT(AudioPeaks().first, 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, PlaysEveryKind,
                         ::testing::Values(ClipCase{"grey_mpeg2.mpg", true, true},
                                           ClipCase{"grey_mpeg1.mpg", true, true},
                                           ClipCase{"grey.avi", true, true},
                                           ClipCase{"grey.wmv", true, true},
                                           ClipCase{"tone.wav", false, true}));

// The first decode after the preroll picture is slow (buffers touched for
// the first time, a busy machine): playback must still show every picture
// once, at its time, with the decoder that playbin picks or with the stock
// one. The test stalls that decode on the decoder's output, after a seek
// back to the start made while paused, so that the stall falls between the
// preroll and Run.
struct StartCase {
  const char* file;
  const char* decoder;  // factory that must decode the clip
  friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.file << " " << c.decoder; }
};

class StartsWithoutLosingPictures : public PlaybinGraphTest,
                                    public ::testing::WithParamInterface<StartCase> {
 protected:
  void SetUp() override {
    PlaybinGraphTest::SetUp();
    // A video sink's timing: lateness reported, late pictures dropped.
    g_object_set(video_, "qos", TRUE, "max-lateness", gint64{20 * GST_MSECOND}, nullptr);
    if (std::string(GetParam().decoder) != "kovalmo") Rank("kovalmo", GST_RANK_NONE);
  }
  void TearDown() override {
    PlaybinGraphTest::TearDown();
    if (out_ != nullptr) {
      gst_pad_remove_probe(out_, probe_);
      gst_object_unref(out_);
    }
    if (kovalmo_rank_) Rank("kovalmo", *kovalmo_rank_);
  }
  void Rank(const char* name, guint rank) {
    GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name);
    ASSERT_NE(feature, nullptr);
    if (!kovalmo_rank_) kovalmo_rank_ = gst_plugin_feature_get_rank(feature);
    gst_plugin_feature_set_rank(feature, rank);
    gst_object_unref(feature);
  }

  // The decoder inside the pipeline that holds the video sink.
  GstElement* Decoder() {
    GstObject* top = static_cast<GstObject*>(gst_object_ref(video_));
    while (GstObject* parent = gst_object_get_parent(top)) {
      gst_object_unref(top);
      top = parent;
    }
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(top));
    GValue item = G_VALUE_INIT;
    while (found == nullptr && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
      auto* element = GST_ELEMENT(g_value_get_object(&item));
      GstElementFactory* factory = gst_element_get_factory(element);
      if (factory != nullptr && std::string(GST_OBJECT_NAME(factory)) == GetParam().decoder)
        found = static_cast<GstElement*>(gst_object_ref(element));
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_object_unref(top);
    return found;
  }

  struct Stall {
    int picturesSinceFlush = 0;
  };
  // Holds up the second picture after a flush: the first one the decoder
  // gives after the picture the sink prerolls on.
  static GstPadProbeReturn HoldSecondPicture(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* stall = static_cast<Stall*>(data);
    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
      if (++stall->picturesSinceFlush == 2) g_usleep(300 * 1000);
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
      stall->picturesSinceFlush = 0;
    }
    return GST_PAD_PROBE_OK;
  }

  // Stalls the decoder's output as HoldSecondPicture says.
  void StallAfterPreroll() {
    GstElement* decoder = Decoder();
    ASSERT_NE(decoder, nullptr) << "the clip is not decoded by " << GetParam().decoder;
    out_ = gst_element_get_static_pad(decoder, "src");
    if (out_ == nullptr) out_ = gst_element_get_static_pad(decoder, "Video Out");
    gst_object_unref(decoder);
    ASSERT_NE(out_, nullptr);
    probe_ = gst_pad_add_probe(
        out_, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        &HoldSecondPicture, &stall_, nullptr);
  }

  std::optional<guint> kovalmo_rank_;
  GstPad* out_ = nullptr;
  gulong probe_ = 0;
  Stall stall_;
};

TEST_P(StartsWithoutLosingPictures, EveryPictureReachesTheSinkOnce) {
  ASSERT_EQ(graph_.Render(Media(GetParam().file)), kOk) << graph_.ErrorText().toStdString();
  StallAfterPreroll();
  // Back to the start with a flush, while paused: all 50 pictures to come,
  // the first one due as soon as the clock starts (these clips start at 0).
  ASSERT_EQ(graph_.SeekTo(0), kOk);
  ASSERT_EQ(ShownPicture(), 0);
  ASSERT_EQ(graph_.Run(), kOk);
  GraphEvent event;
  QElapsedTimer clock;
  clock.start();
  while (!graph_.NextEvent(&event) && clock.elapsed() < 10000) QThread::msleep(20);
  EXPECT_EQ(event.kind, GraphEvent::kComplete);

  GstStructure* stats = nullptr;
  g_object_get(video_, "stats", &stats, nullptr);
  ASSERT_NE(stats, nullptr);
  guint64 rendered = 0;
  guint64 dropped = 0;
  gst_structure_get_uint64(stats, "rendered", &rendered);
  gst_structure_get_uint64(stats, "dropped", &dropped);
  gst_structure_free(stats);
  EXPECT_EQ(rendered, 50u);
  EXPECT_EQ(dropped, 0u);
  EXPECT_GE(stall_.picturesSinceFlush, 2);
}

INSTANTIATE_TEST_SUITE_P(Clips, StartsWithoutLosingPictures,
                         ::testing::Values(StartCase{"grey_interlaced.mkv", "kovalmo"},
                                           StartCase{"grey_mpeg1.mkv", "kovalmo"},
                                           StartCase{"grey_interlaced.mkv", "avdec_mpeg2video"}));

TEST_F(PlaybinGraphTest, MpegTwoVideoGoesThroughKovalmo) {
  ASSERT_EQ(graph_.Render(Media("grey_mpeg2.mpg")), kOk);
  EXPECT_TRUE(FindFilterByName(graph_, QStringLiteral("VarnPl Video Decoder")));
}

struct BackwardsCase {
  const char* file;
  friend void PrintTo(const BackwardsCase& clip, std::ostream* out) { *out << clip.file; }
  bool backwards;
};

class PlaysBackwards : public PlaybinGraphTest, public ::testing::WithParamInterface<BackwardsCase> {};

// Where the graph says it can, rate -1 from the middle shows ever earlier
// pictures while the position counts down, and rate 1 goes forward again.
// Where it says it cannot, the seek is indeed refused or never tried.
TEST_P(PlaysBackwards, OnlyWhereTheDemuxerSendsTheStreamBackwards) {
  const BackwardsCase& clip = GetParam();
  ASSERT_EQ(graph_.Render(Media(clip.file)), kOk) << graph_.ErrorText().toStdString();
  ASSERT_EQ(graph_.CanPlayBackwards(), clip.backwards);
  if (!clip.backwards) return;
  ASSERT_EQ(graph_.Run(), kOk);
  QThread::msleep(1200);
  const int forward = ShownPicture().value_or(-1);
  ASSERT_GT(forward, 20);
  ASSERT_EQ(graph_.SetRate(-1.0), kOk);
  QThread::msleep(300);
  const qint64 firstPosition = Position();
  const int first = ShownPicture().value_or(-1);
  EXPECT_LE(first, forward);
  QThread::msleep(400);
  const qint64 secondPosition = Position();
  const int second = ShownPicture().value_or(-1);
  EXPECT_LT(secondPosition, firstPosition - 2000000);
  EXPECT_GT(secondPosition, firstPosition - 6000000);
  EXPECT_LT(second, first - 4);
  EXPECT_GE(second, 0);
  ASSERT_EQ(graph_.SetRate(1.0), kOk);
  QThread::msleep(400);
  EXPECT_GT(Position(), secondPosition + 2000000);
  EXPECT_GT(ShownPicture().value_or(-1), second + 4);
}

INSTANTIATE_TEST_SUITE_P(Clips, PlaysBackwards,
                         ::testing::Values(BackwardsCase{"grey_mpeg2.mpg", false},
                                           BackwardsCase{"grey_mpeg2.mkv", true},
                                           BackwardsCase{"grey_mpeg2.avi", true},
                                           BackwardsCase{"grey.avi", true},
                                           BackwardsCase{"grey_mpeg2.m2v", true},
                                           BackwardsCase{"grey_mpeg2.ts", false},
                                           BackwardsCase{"tone.wav", false}));

// Paused after playing backwards, a step forward shows the picture after
// the one shown and a step back the one before, as after forward play.
TEST_F(PlaybinGraphTest, StepsAfterBackwardsPlayGoTheWayAsked) {
  ASSERT_EQ(graph_.Render(Media("grey_mpeg2.mkv")), kOk);
  ASSERT_EQ(graph_.Run(), kOk);
  QThread::msleep(1000);
  ASSERT_EQ(graph_.SetRate(-1.0), kOk);
  QThread::msleep(300);
  ASSERT_EQ(graph_.Pause(), kOk);
  const int paused = ShownPicture().value_or(-1);
  ASSERT_GT(paused, 5);
  ASSERT_EQ(graph_.StepForward(), kOk);
  EXPECT_EQ(ShownPicture(), paused + 1);
  ASSERT_EQ(graph_.StepForward(), kOk);
  EXPECT_EQ(ShownPicture(), paused + 2);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), paused + 1);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), paused);
  // Turned backwards while paused, a step back still shows the one before.
  ASSERT_EQ(graph_.SetRate(-1.0), kOk);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), paused - 1);
  // Play goes on forwards from there.
  ASSERT_EQ(graph_.SetRate(1.0), kOk);
  ASSERT_EQ(graph_.Run(), kOk);
  QThread::msleep(300);
  ASSERT_EQ(graph_.Pause(), kOk);
  EXPECT_GT(ShownPicture().value_or(-1), paused + 2);
}

TEST_F(PlaybinGraphTest, TheTransportStreamDemuxerRefusesBackwardsSeeks) {
  ASSERT_EQ(graph_.Render(Media("grey_mpeg2.ts")), kOk);
  EXPECT_EQ(graph_.SetRate(-1.0), kFail);
}

// Every container, including program streams, whose demuxer starts a seek
// up to a second late. The clips made with twelve-picture groups carry
// extra intra pictures wherever the encoder judged each new grey a scene
// change; picture 12 starts a group in each.
class SeeksExactly : public PlaybinGraphTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SeeksExactly, StepsForwardAndBackOnePictureAlsoAcrossAGroupStart) {
  ASSERT_EQ(graph_.Render(Media(GetParam())), kOk);
  ASSERT_EQ(ShownPicture(), 0);
  // Program streams count from their first time stamp.
  const qint64 origin = Position();
  ASSERT_EQ(graph_.StepBackward(), kOk);  // at the first picture: stays
  EXPECT_EQ(ShownPicture(), 0);
  ASSERT_EQ(graph_.StepForward(), kOk);
  EXPECT_EQ(ShownPicture(), 1);
  ASSERT_EQ(graph_.StepForward(), kOk);
  EXPECT_EQ(ShownPicture(), 2);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), 1);
  // Picture 12 opens the second group: one back is the first group's last.
  ASSERT_EQ(graph_.SeekTo(origin + 12 * kFrame + kFrame / 2), kOk);
  ASSERT_EQ(ShownPicture(), 12);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), 11);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), 10);
  ASSERT_EQ(graph_.StepForward(), kOk);
  EXPECT_EQ(ShownPicture(), 11);
  ASSERT_EQ(graph_.SeekTo(origin + 30 * kFrame + kFrame / 2), kOk);
  EXPECT_EQ(ShownPicture(), 30);
  // Near the end, where a late start finds no key picture left.
  ASSERT_EQ(graph_.SeekTo(origin + 48 * kFrame + kFrame / 2), kOk);
  ASSERT_EQ(ShownPicture(), 48);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), 47);
  ASSERT_EQ(graph_.SeekTo(origin + 36 * kFrame + kFrame / 2), kOk);
  ASSERT_EQ(ShownPicture(), 36);
  ASSERT_EQ(graph_.StepBackward(), kOk);
  EXPECT_EQ(ShownPicture(), 35);
}

INSTANTIATE_TEST_SUITE_P(Clips, SeeksExactly, ::testing::Values("grey.avi", "grey_mpeg1.mkv", "grey_mpeg2.mpg", "grey_mpeg1.mpg"));

TEST_F(PlaybinGraphTest, StepsOnlyWhilePaused) {
  ASSERT_EQ(graph_.Render(Media("grey_mpeg2.mpg")), kOk);
  ASSERT_EQ(graph_.Run(), kOk);
  EXPECT_EQ(graph_.StepForward(), kWrongState);
  EXPECT_EQ(graph_.StepBackward(), kWrongState);
}

TEST_F(PlaybinGraphTest, RateTwoDoublesThePositionSpeed) {
  ASSERT_EQ(graph_.Render(Media("grey.avi")), kOk);
  ASSERT_EQ(graph_.Run(), kOk);
  QThread::msleep(100);
  const qint64 start = Position();
  ASSERT_EQ(graph_.SetRate(2.0), kOk);
  QElapsedTimer clock;
  clock.start();
  QThread::msleep(500);
  const double media = static_cast<double>(Position() - start) / 1e4;  // ms
  const double wall = static_cast<double>(clock.elapsed());
  EXPECT_NEAR(media / wall, 2.0, 0.35);
  EXPECT_EQ(graph_.SetRate(0.0), kInvalidArg);
}

TEST_F(PlaybinGraphTest, VolumeInHundredthsOfADecibelAndSilence) {
  ASSERT_EQ(graph_.Render(Media("tone.wav")), kOk);
  ASSERT_EQ(graph_.Run(), kOk);
  QThread::msleep(300);
  const int full = AudioPeaks().first;
  ASSERT_GT(full, 1000);
  ASSERT_EQ(graph_.SetVolume(-600), kOk);  // -6 dB: half the amplitude
  QThread::msleep(300);
  EXPECT_NEAR(AudioPeaks().first, full * 0.501, full * 0.05);
  int level = 0;
  ASSERT_EQ(graph_.GetVolume(&level), kOk);
  EXPECT_EQ(level, -600);
  ASSERT_EQ(graph_.SetVolume(-10000), kOk);
  QThread::msleep(300);
  EXPECT_EQ(AudioPeaks().first, 0);
  ASSERT_EQ(graph_.GetVolume(&level), kOk);
  EXPECT_EQ(level, -10000);
}

// True once `done` holds, polled for at most `milliseconds`: changes reach
// the sinks with the next buffers.
template <typename Done>
bool Within(int milliseconds, Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QThread::msleep(20);
  }
  return true;
}

TEST_F(PlaybinGraphTest, BalanceSilencesTheFarChannel) {
  ASSERT_EQ(graph_.Render(Media("tone.wav")), kOk);
  ASSERT_EQ(graph_.SetBalance(10000), kOk);
  ASSERT_EQ(graph_.Run(), kOk);
  EXPECT_TRUE(Within(1500, [&] { return AudioPeaks() == std::pair{0, 4095}; }));
  ASSERT_EQ(graph_.SetBalance(-10000), kOk);
  EXPECT_TRUE(Within(1500, [&] { return AudioPeaks() == std::pair{4095, 0}; }));
  int balance = 0;
  ASSERT_EQ(graph_.GetBalance(&balance), kOk);
  EXPECT_EQ(balance, -10000);
}

TEST_F(PlaybinGraphTest, EndOfStreamArrivesThroughTheCallback) {
  std::atomic<int> calls{0};
  graph_.SetEventsWaiting([&] { ++calls; });
  ASSERT_EQ(graph_.Render(Media("tone.wav")), kOk);
  ASSERT_EQ(graph_.SeekTo(19000000), kOk);
  ASSERT_EQ(graph_.Run(), kOk);
  QElapsedTimer clock;
  clock.start();
  while (calls == 0 && clock.elapsed() < 5000) QThread::msleep(20);
  GraphEvent event;
  ASSERT_TRUE(graph_.NextEvent(&event));
  EXPECT_EQ(event.kind, GraphEvent::kComplete);
  graph_.Shutdown();
  const int after = calls;
  EXPECT_FALSE(graph_.NextEvent(&event));
  EXPECT_EQ(calls, after);
}

TEST_F(PlaybinGraphTest, TheAsfReaderRouteTakesOnlyWindowsMedia) {
  ASSERT_EQ(graph_.RenderWithAsfReader(Media("grey.wmv")), kOk);
  EXPECT_TRUE(FindFilterByName(graph_, QStringLiteral("ASF Reader")));
  EXPECT_EQ(graph_.RenderWithAsfReader(Media("grey_mpeg2.mpg")), kFail);
  EXPECT_FALSE(graph_.HasVideo());
}

TEST_F(PlaybinGraphTest, PathsKeepTheirCaseAndLength) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString deep = dir.filePath(QString(150, QLatin1Char('D')) + QStringLiteral("/") +
                                    QString(150, QLatin1Char('e')));
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString path = deep + QStringLiteral("/Grey Clip.MPG");
  ASSERT_GT(path.size(), 300);
  ASSERT_TRUE(QFile::copy(Media("grey_mpeg2.mpg"), path));
  EXPECT_EQ(graph_.Render(path), kOk) << graph_.ErrorText().toStdString();
  EXPECT_EQ(graph_.Render(path.toLower()), kFileNotFound);
}

class BadInput : public PlaybinGraphTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadInput, FailsWithATextQuickly) {
  QTemporaryDir dir;
  const QString kind = QString::fromLatin1(GetParam());
  QString target;
  if (kind == QLatin1String("random")) {
    target = dir.filePath(QStringLiteral("noise.mpg"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    std::mt19937 random(13);
    QByteArray bytes(200000, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    file.write(bytes);
  } else if (kind == QLatin1String("unknown-extension")) {
    target = dir.filePath(QStringLiteral("clip.qqq"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
  } else if (kind == QLatin1String("truncated")) {
    target = dir.filePath(QStringLiteral("cut.mpg"));
    QFile source(Media("grey_mpeg2.mpg"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(source.read(1500));
  } else if (kind == QLatin1String("missing")) {
    target = dir.filePath(QStringLiteral("gone.mpg"));
  } else {
    target = QStringLiteral("http://127.0.0.1:9/clip.mpg");
  }
  // A short preroll bound: whatever the input does, the open ends in time.
  PlaybinGraph graph(3000);
  QElapsedTimer clock;
  clock.start();
  EXPECT_LT(graph.Render(target), 0);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(graph.ErrorText().isEmpty());
  EXPECT_FALSE(graph.HasVideo());
  EXPECT_EQ(graph.Run(), kWrongState);
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values("random", "unknown-extension", "truncated", "missing", "unreachable-url"));

}  // namespace
}  // namespace solvanta::graph
