// The DVD window with real pictures from a GStreamer pipeline: where the
// picture is drawn on screen and where a click lands in the picture must
// agree at every window size and in full screen.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "player/dvd/window/dvd_video_window.h"
#include "player/dvd/window/tests/recording_client.h"
#include "player/playback/video/picture_views.h"
#include "player/shell/engine_api.h"
#include "player/testsupport/gst_pipeline.h"
#include "player/testsupport/qt_test_app.h"
#include "player/testsupport/recording_host.h"
#include "player/testsupport/scoped_surface_kind.h"

namespace solvanta {
namespace {

using NullHost = testing::RecordingHost;

// One white 720 x 480 picture with the pixel aspect of 4:3 NTSC (8/9): it is
// shown 640 x 480 wide, so every window size shows black bars beside it.
void ShowWhitePicture(CDvdVideoWindow& window) {
  gst_init(nullptr, nullptr);
  testing::PlayIntoSink(
      "videotestsrc num-buffers=1 pattern=white ! "
      "video/x-raw,format=I420,width=720,height=480,pixel-aspect-ratio=8/9 ! identity name=out",
      window.CreateVideoSink());
}

bool IsWhite(const QImage& image, QPoint p) { return qGray(image.pixel(p)) > 200; }

// The first and last white columns on row `y`.
std::pair<int, int> WhiteSpan(const QImage& image, int y) {
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (!IsWhite(image, {x, y})) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

TEST(DvdWindowPicture, ClicksLandOnThePictureWhereItIsDrawn) {
  testing::EnsureQtApp();
  const testing::ScopedSurfaceKind surface(SurfaceKind::Raster);
  NullHost host;
  RecordingClient client;
  CDvdVideoWindow window(host, client);
  ShowWhitePicture(window);
  ASSERT_EQ(window.PictureSize(), QSize(720, 480));
  window.ShowOnFirstPlay();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  struct Case {
    const char* what;
    int multiplier, divisor;
    bool fullScreen;
  };
  const Case cases[] = {{"half", 1, 2, false}, {"normal", 1, 1, false}, {"double", 2, 1, false},
                        {"full screen", 1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.SetVideoScale(c.multiplier, c.divisor, QSize(720, 480));
    if (c.fullScreen) window.ToggleFullScreen(QSize(720, 480));
    QTest::qWait(30);
    const QImage shot = window.grab().toImage();
    const int y = shot.height() / 2;
    const auto [first, last] = WhiteSpan(shot, y);
    ASSERT_GE(first, 1);
    ASSERT_LT(last, shot.width() - 1);
    // The picture keeps its 4:3 display shape whatever the window's shape.
    const int drawnHeight = c.fullScreen ? window.VideoRect().height() : shot.height();
    EXPECT_NEAR(last - first + 1, drawnHeight * 4 / 3, 2);

    client.selected.clear();
    for (const int x : {first - 1, first, last, last + 1}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(x, y), window.mapToGlobal(QPointF(x, y)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&window, &move);
    }
    // The bars beside the picture hold nothing; its edges are its first and
    // last columns.
    ASSERT_EQ(client.selected.size(), 2u);
    EXPECT_LE(client.selected[0].x(), 1);
    EXPECT_GE(client.selected[1].x(), 717);
    EXPECT_NEAR(client.selected[0].y(), 240, 2);
    window.LeaveFullScreen();
  }
}

}  // namespace
}  // namespace solvanta
