/*
 * Clicks a slider under an application object that also carries the skin state, and checks that a
 * jump on the track raises its flag while a press on the thumb does not. It creates its own
 * QApplication, of which a process can hold one at a time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "player/skin/skin_app_state.h"
#include "player/skin/skin_dialog.h"

namespace solvanta {
namespace {

// The player's application object carries the flag; this stands in for it.
class FlagApplication : public QApplication, public CSkinApplicationState {
 public:
  using QApplication::QApplication;
};

TEST(SkinAppStateTest, TrackClickRaisesTheSkipNextStatusRefreshFlagButThumbPressDoesNot) {
  // Has to be set before the application is constructed, which is when Qt picks its platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "skin_app_state_test";
  char* argv[] = {name, nullptr};
  FlagApplication app(argc, argv);
  ASSERT_EQ(CSkinApplicationState::Instance(), static_cast<CSkinApplicationState*>(&app));

  CSkinDialog window;
  window.resize(200, 50);
  CSkinSlider slider(window);
  slider.setOrientation(Qt::Horizontal);
  slider.setGeometry(0, 0, 200, 20);
  slider.thumbImage = QImage(10, 10, QImage::Format_RGB32);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(5, 5));  // on the thumb at 0
  EXPECT_EQ(app.skipNextStatusRefresh, 0);
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(150, 5));
  EXPECT_EQ(app.skipNextStatusRefresh, 1);
  // 150 of 200 pixels on a scale of 0 to 100: the full width counts, not the 190 pixels the thumb
  // can travel.
  EXPECT_EQ(slider.value(), 75);
}

}  // namespace
}  // namespace solvanta
