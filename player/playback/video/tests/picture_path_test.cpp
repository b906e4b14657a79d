// The picture path through a real GStreamer pipeline: caps, pixel aspect,
// the newest-picture hand-over and the colours that come out.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <thread>

#include "player/playback/video/capture.h"
#include "player/playback/video/picture_mailbox.h"
#include "player/playback/video/video_geometry.h"
#include "player/playback/video/picture_views.h"
#include "player/playback/video/tests/recording_owner.h"
#include "player/playback/video/video_picture.h"
#include "player/playback/video/video_window.h"
#include "player/playback/video/video_window_owner.h"
#include "player/shell/engine_api.h"
#include "player/testsupport/gst_pipeline.h"
#include "player/testsupport/qt_test_app.h"
#include "player/testsupport/recording_host.h"
#include "player/testsupport/scoped_surface_kind.h"

namespace solvanta {
namespace {

using NullHost = testing::RecordingHost;

using NullOwner = RecordingOwner;

// Every GStreamer test calls this first. The Qt application is set up before any window or event
// is made, and gst_init may be called repeatedly because later calls in the same process do
// nothing.
void EnsureGst() {
  testing::EnsureQtApp();
  gst_init(nullptr, nullptr);
}

void RunInto(CVideoWindow& window, const char* description) {
  testing::PlayIntoSink(description, window.CreateVideoSink());
}

// Checks three points: one pixel inside the top left and bottom right corners, and the centre. For
// 768 x 576 these are (1,1), (384,288) and (766,574), so a wrong edge or a partly converted
// picture shows up as well as a wrong colour. The tolerance absorbs 8-bit YUV rounding. A null
// image ends only this helper, not the calling test.
void ExpectColour(const QImage& image, QColor expected, int tolerance = 6) {
  ASSERT_FALSE(image.isNull());
  for (const QPoint p : {QPoint(1, 1), QPoint(image.width() / 2, image.height() / 2),
                         QPoint(image.width() - 2, image.height() - 2)}) {
    const QColor got = image.pixelColor(p);
    EXPECT_NEAR(got.red(), expected.red(), tolerance) << p.x() << "," << p.y();
    EXPECT_NEAR(got.green(), expected.green(), tolerance) << p.x() << "," << p.y();
    EXPECT_NEAR(got.blue(), expected.blue(), tolerance) << p.x() << "," << p.y();
  }
}

// Follows solid-colour pictures from the pipeline to CurrentPicture(). The 720 x 576 case has
// pixels 16/15 as wide as high, so it must come out 720 * 16 / 15 = 768 wide, while the other two
// keep their decoded size. The bt709 case covers the other colour matrix.
TEST(PicturePath, Yuy2AndI420ReachTheWindowWithTheirAspectAndColours) {
  EnsureGst();
  struct Case {
    const char* caps;
    QSize display;
    QColor colour;
    unsigned argb;
  };
  const Case cases[] = {
      {"format=YUY2,width=720,height=576,pixel-aspect-ratio=16/15", {768, 576}, QColor(255, 0, 0),
       0xffff0000u},
      {"format=I420,width=352,height=288,pixel-aspect-ratio=1/1", {352, 288}, QColor(0, 0, 255),
       0xff0000ffu},
      {"format=I420,width=1920,height=1080,colorimetry=bt709", {1920, 1080}, QColor(0, 255, 0),
       0xff00ff00u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    NullHost host;
    NullOwner owner;
    CVideoWindow window(host, owner);
    // The colour goes into the description as a decimal number holding alpha, red, green and blue
    // from the top byte down, so each case's argb and colour must be changed together.
    const std::string description =
        std::string("videotestsrc num-buffers=3 pattern=solid-color foreground-color=") +
        std::to_string(c.argb) + " ! video/x-raw," + c.caps + ",framerate=50/1 ! identity name=out";
    RunInto(window, description.c_str());
    // The size is known before the window has run its event loop: the
    // engine sizes the window right after preroll.
    ASSERT_TRUE(window.VideoSize());
    EXPECT_EQ(*window.VideoSize(), c.display);
    const QImage picture = window.CurrentPicture();
    EXPECT_EQ(picture.size(), c.display);
    ExpectColour(picture, c.colour);
    // A scale of 1/2 applies to the display size, not the decoded one: the first case gives 384 x
    // 288, not 360 x 288.
    EXPECT_TRUE(window.SetVideoSize(1, 2));
    EXPECT_EQ(window.size(), c.display / 2);
  }
}

// Shows the pictures of `cases` in a window drawing through `kind` and checks
// the colours on screen.
void ExpectShownColours(SurfaceKind kind) {
  // Declared outside the loop, so the pinned surface kind outlives every window that is created
  // below.
  const testing::ScopedSurfaceKind surface(kind);
  struct Case {
    const char* caps;
    QColor colour;
    unsigned argb;
  };
  const Case cases[] = {
      {"format=YUY2,width=720,height=576,pixel-aspect-ratio=16/15", QColor(255, 0, 0), 0xffff0000u},
      {"format=I420,width=352,height=288", QColor(0, 0, 255), 0xff0000ffu},
      {"format=YUY2,width=320,height=240", QColor(255, 255, 0), 0xffffff00u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    NullHost host;
    NullOwner owner;
    CVideoWindow window(host, owner);
    const std::string description =
        std::string("videotestsrc num-buffers=2 pattern=solid-color foreground-color=") +
        std::to_string(c.argb) + " ! video/x-raw," + c.caps + ",framerate=50/1 ! identity name=out";
    RunInto(window, description.c_str());
    // Half the display size keeps the picture's aspect ratio, so no black bars reach the corner
    // points that ExpectColour samples.
    ASSERT_TRUE(window.SetVideoSize(1, 2));
    window.ShowVideo();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Runs the event loop a little longer, so that events still pending after the exposure are
    // handled before the grab.
    QTest::qWait(50);
    ExpectColour(window.grab().toImage(), c.colour, 8);
  }
}

TEST(PicturePath, RasterViewShowsThePicture) {
  EnsureGst();
  ExpectShownColours(SurfaceKind::Raster);
}

// The window's own pixels (its backing store, which the raster view
// converts into) with black bars beside a picture narrower than the window.
TEST(PicturePath, RasterViewDrawsThePictureBetweenBars) {
  EnsureGst();
  const testing::ScopedSurfaceKind surface(SurfaceKind::Raster);
  NullHost host;
  NullOwner owner;
  CVideoWindow window(host, owner);
  RunInto(window, "videotestsrc num-buffers=2 pattern=solid-color foreground-color=0xffffff00 ! "
                  "video/x-raw,format=YUY2,width=320,height=240,framerate=50/1 ! identity name=out");
  ASSERT_TRUE(window.SetVideoSize(1, 1));
  window.ShowVideo();
  // Makes the window wider than the picture's 4:3 shape. At 240 high the picture is 320 wide,
  // which leaves (480 - 320) / 2 = 80 columns of black on each side and the picture in columns 80
  // to 399.
  window.resize(480, 240);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(100);
  // Reads the pixels back from the screen, whereas QWidget::grab() would make the widget paint
  // itself once more.
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
  // The points below are fixed pixel positions and mean something only at exactly this size.
  ASSERT_EQ(shown.size(), QSize(480, 240));
  for (const QPoint p : {QPoint(2, 120), QPoint(78, 5), QPoint(402, 234), QPoint(477, 120)})
    EXPECT_EQ(shown.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
  // Columns 81 and 398 lie just inside the picture, as 78 and 402 above lie just outside it, so a
  // shift of a few pixels fails. The yellow gets some room for conversion rounding; the bars must
  // be exactly black.
  for (const QPoint p : {QPoint(81, 1), QPoint(240, 120), QPoint(398, 238)}) {
    const QColor got = shown.pixelColor(p);
    EXPECT_GT(got.red(), 245) << p.x() << "," << p.y();
    EXPECT_GT(got.green(), 245) << p.x() << "," << p.y();
    EXPECT_LT(got.blue(), 10) << p.x() << "," << p.y();
  }
}

// Needs a display with OpenGL (run under Xvfb by its own ctest entry).
TEST(PicturePath, OpenGlViewConvertsInItsShader) {
  EnsureGst();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
  ExpectShownColours(SurfaceKind::OpenGl);
}

// The full-screen limit counts from the picture's own 32 x 24, not from the doubled window, so it
// is at most 320 x 240. On a 1024 x 768 screen that is centred at (352, 264).
TEST(PicturePath, FullScreenMagnifiesUpToTenTimesCentredAndEscapeComesBack) {
  EnsureGst();
  const testing::ScopedSurfaceKind surface(SurfaceKind::Raster);
  NullHost host;
  NullOwner owner;
  CVideoWindow window(host, owner);
  RunInto(window, "videotestsrc num-buffers=1 ! video/x-raw,format=YUY2,width=32,height=24 ! identity name=out");
  ASSERT_TRUE(window.SetVideoSize(2, 1));
  window.ShowVideo();
  // Taken before full screen is entered, so the last check covers the window's position as well as
  // its size.
  const QRect windowed = window.geometry();
  EXPECT_EQ(windowed.size(), QSize(64, 48));
  window.EnterFullScreen();
  ASSERT_TRUE(window.IsFullScreen());
  QTest::qWait(20);
  const QSize screen = window.size();
  const QRect expected = *FullScreenPlacement(screen, QSize(32, 24), 10);
  bool placed = false;
  // The view is a child widget with no name known here, so it is found by its geometry: one child
  // at the expected place is enough.
  for (QWidget* child : window.findChildren<QWidget*>()) placed |= child->geometry() == expected;
  EXPECT_TRUE(placed) << screen.width() << "x" << screen.height();
  // Only the release of the key is sent, with no press before it, so leaving full screen must hang
  // on the release.
  QTest::keyRelease(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(window.geometry(), windowed);
}

// Lets an independent program read the capture. The file must have the display size, 720 * 16 / 15
// = 768 wide, rather than the decoded width.
TEST(PicturePath, CaptureWritesABitmapThatImageMagickReadsAtTheVideoSize) {
  EnsureGst();
  NullHost host;
  NullOwner owner;
  CVideoWindow window(host, owner);
  RunInto(window,
          "videotestsrc num-buffers=2 ! video/x-raw,format=YUY2,width=720,height=576,"
          "pixel-aspect-ratio=16/15,framerate=25/1 ! identity name=out");
  QTemporaryDir dir;
  const QString path = dir.filePath("VideoImage.bmp");
  ASSERT_TRUE(WriteCaptureBmp(window.CurrentPicture(), path));
  QProcess identify;
  identify.start("identify", {"-format", "%m %w %h", path});
  // Also fails when the identify program cannot be started, so this test needs ImageMagick on the
  // search path.
  ASSERT_TRUE(identify.waitForFinished(20000));
  EXPECT_EQ(identify.exitCode(), 0) << identify.readAllStandardError().toStdString();
  // BMP3: the plain Windows bitmap with a BITMAPINFOHEADER.
  EXPECT_EQ(identify.readAllStandardOutput().trimmed().toStdString(), "BMP3 768 576");
}

TEST(PicturePath, SinkAsksForEnoughBuffersAndAcceptsStrides) {
  EnsureGst();
  NullHost host;
  NullOwner owner;
  CVideoWindow window(host, owner);
  // A new element has a floating reference; this turns it into one the test owns and gives back
  // with the last unref. No pipeline takes the sink here.
  GstElement* sink = GST_ELEMENT(gst_object_ref_sink(window.CreateVideoSink()));
  GstPad* pad = gst_element_get_static_pad(sink, "sink");
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=YUY2,width=720,height=576,framerate=25/1");
  // TRUE says that the asking side wants a pool. The query goes straight to the sink's pad, as a
  // decoder would send it while negotiating, so no data has to flow.
  GstQuery* query = gst_query_new_allocation(caps, TRUE);
  ASSERT_TRUE(gst_pad_query(pad, query));
  ASSERT_GE(gst_query_get_n_allocation_pools(query), 1u);
  guint size = 0, minBuffers = 0, maxBuffers = 0;
  gst_query_parse_nth_allocation_pool(query, 0, nullptr, &size, &minBuffers, &maxBuffers);
  // YUY2 packs two bytes per pixel, which makes 829440 bytes for a picture.
  EXPECT_EQ(size, 720u * 576u * 2u);
  // The decoder's pool must outlast the pictures the window holds on to.
  EXPECT_GE(minBuffers, 3u);
  // Offering the video meta tells the decoder that it may deliver rows with its own strides
  // instead of tightly packed ones.
  EXPECT_TRUE(gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr));
  gst_query_unref(query);
  gst_caps_unref(caps);
  gst_object_unref(pad);
  gst_object_unref(sink);
}

// Builds an I420 picture 16 rows high whose width serves as its label; the pixels stay
// uninitialised. The size, 384 bytes at width 16, is right only for widths that are multiples of
// 8, because GStreamer pads luma and chroma rows to 4 bytes.
std::shared_ptr<const VideoPicture> MakePicture(int width) {
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width",
                                      G_TYPE_INT, width, "height", G_TYPE_INT, 16, nullptr);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(width * 16 * 3 / 2), nullptr);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  auto picture = VideoPicture::FromSample(sample);
  // The sample holds references of its own to buffer and caps, so all three local ones must be
  // dropped here or the memory would leak.
  gst_sample_unref(sample);
  gst_buffer_unref(buffer);
  gst_caps_unref(caps);
  return picture;
}

// Stands in for the window: it counts the mailbox's wake events as the event loop delivers them
// and passes each event on to QObject.
class CountingReceiver : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == PictureMailbox::WakeEventType()) ++wakes;
    return QObject::event(event);
  }
  int wakes = 0;
};

TEST(PictureMailbox, KeepsOnlyTheNewestPictureAndWakesOncePerBatch) {
  EnsureGst();
  CountingReceiver receiver;
  PictureMailbox mailbox(&receiver);
  std::weak_ptr<const VideoPicture> first;
  // The pictures are put from a second thread, as a pipeline's streaming thread does, while the
  // receiver lives in the test's thread.
  std::thread streaming([&] {
    auto picture = MakePicture(16);
    first = picture;
    // Moved in, so that the test keeps no strong reference and the weak pointer shows whether the
    // mailbox has let go of the picture.
    mailbox.Put(std::move(picture));
    for (int width = 32; width <= 64; width += 16) mailbox.Put(MakePicture(width));
  });
  // Joining before any event is processed makes the four puts, widths 16, 32, 48 and 64, a single
  // batch, and makes it safe to read `first`.
  streaming.join();
  // A replaced picture is released at once: its buffer goes back upstream.
  EXPECT_TRUE(first.expired());
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver.wakes, 1);
  auto newest = mailbox.Take();
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->decodedSize().width(), 64);
  EXPECT_FALSE(mailbox.Take());

  // With the mailbox emptied, the next picture must wake the receiver again. After Detach() a
  // further Put() must not, so the count stays at 2.
  mailbox.Put(MakePicture(16));
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver.wakes, 2);
  mailbox.Detach();
  mailbox.Put(MakePicture(16));
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver.wakes, 2);
}

TEST(PictureMailbox, RefusesPicturesItCannotDraw) {
  EnsureGst();
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGB,width=16,height=16");
  // The buffer is full size for RGB, so the format alone is the reason for the refusal.
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 16 * 16 * 3, nullptr);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  EXPECT_FALSE(VideoPicture::FromSample(sample));
  gst_sample_unref(sample);
  gst_buffer_unref(buffer);
  gst_caps_unref(caps);
  // A buffer shorter than its caps say.
  caps = gst_caps_from_string("video/x-raw,format=YUY2,width=64,height=64");
  // 64 x 64 in YUY2 needs 8192 bytes. Accepting 100 would let a conversion read past the end of
  // the buffer.
  buffer = gst_buffer_new_allocate(nullptr, 100, nullptr);
  sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  EXPECT_FALSE(VideoPicture::FromSample(sample));
  gst_sample_unref(sample);
  gst_buffer_unref(buffer);
  gst_caps_unref(caps);
}

// The shader's colour matrix, evaluated on the CPU.
QColor Apply(const YuvToRgb& c, int y, int u, int v) {
  // Samples and offsets are both on the 0 to 1 scale, so the division by 255 comes before the
  // subtraction.
  const float in[3] = {static_cast<float>(y) / 255.0f - c.offset[0],
                       static_cast<float>(u) / 255.0f - c.offset[1],
                       static_cast<float>(v) / 255.0f - c.offset[2]};
  float out[3];
  for (int r = 0; r < 3; ++r)
    out[r] = c.matrix[3 * r] * in[0] + c.matrix[3 * r + 1] * in[1] + c.matrix[3 * r + 2] * in[2];
  // Rounded results can land slightly outside 0 to 255, and QColor becomes invalid for such
  // values, hence the clamp.
  auto channel = [](float x) { return std::clamp(static_cast<int>(std::lround(x * 255.0f)), 0, 255); };
  return QColor(channel(out[0]), channel(out[1]), channel(out[2]));
}

// The inputs are 8-bit codes of pure colours. Limited-range BT.601 red has Y = 16 + 219 * 0.299 =
// 81, the same red in BT.709 has 16 + 219 * 0.2126 = 63, and in full range 255 * 0.299 = 76. The
// tolerance of 3 covers the rounding of those codes.
TEST(YuvToRgb, StudioRangeBt601AndBt709) {
  struct Case {
    bool bt709, limited;
    int y, u, v;
    QColor rgb;
  };
  const Case cases[] = {
      {false, true, 235, 128, 128, QColor(255, 255, 255)},
      {false, true, 16, 128, 128, QColor(0, 0, 0)},
      {false, true, 81, 90, 240, QColor(255, 0, 0)},
      {false, true, 145, 54, 34, QColor(0, 255, 0)},
      {false, true, 41, 240, 110, QColor(0, 0, 255)},
      {true, true, 63, 102, 240, QColor(255, 0, 0)},
      {true, true, 173, 42, 26, QColor(0, 255, 0)},
      {false, false, 255, 128, 128, QColor(255, 255, 255)},
      {false, false, 76, 85, 255, QColor(255, 0, 0)},
  };
  for (const Case& c : cases) {
    const QColor got = Apply(YuvToRgbCoefficients(c.bt709, c.limited), c.y, c.u, c.v);
    // The leading colons reach GoogleTest's namespace; plain `testing` in here finds the project's
    // own helpers first.
    SCOPED_TRACE(::testing::Message() << c.y << "," << c.u << "," << c.v << " 709=" << c.bt709);
    EXPECT_NEAR(got.red(), c.rgb.red(), 3);
    EXPECT_NEAR(got.green(), c.rgb.green(), 3);
    EXPECT_NEAR(got.blue(), c.rgb.blue(), 3);
  }
}

// The names carry versions and device details, so the match must work on a part of the string.
// "Mesa" alone must not count, because hardware drivers report it too.
TEST(SurfaceChoice, SoftwareRenderersAreRecognised) {
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
                           "SwiftShader Device"})
    EXPECT_TRUE(IsSoftwareRenderer(name)) << name;
  for (const char* name : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (navi23)",
                           "NVIDIA GeForce GTX 1060/PCIe/SSE2"})
    EXPECT_FALSE(IsSoftwareRenderer(name)) << name;
}

}  // namespace
}  // namespace solvanta
