/*
 * Checks the context menu and the video window through real Qt widgets, with recording objects in
 * place of the main dialog and the window's owner. The menu tests flatten a built menu into text
 * lines, so a changed id, text, order, grey state or check mark shows up as a differing line. The
 * window tests get a new window each from the fixture, drive it with calls, synthetic events and
 * timers, and read back geometry, cursor and what the recorders collected. Sizing and full screen
 * need a picture first, which ShowStillImage supplies. Timer and cross-thread results arrive only
 * while the event loop runs, hence the waits.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

#include "player/playback/video/context_menu.h"
#include "player/playback/video/tests/recording_owner.h"
#include "player/playback/video/video_window.h"
#include "player/playback/video/video_window_owner.h"
#include "player/shell/engine_api.h"
#include "player/testsupport/qt_test_app.h"
#include "player/testsupport/recording_host.h"

namespace solvanta {
namespace {

using RecordingHost = testing::MainDialogHost;

// Members are destroyed in reverse order: the window goes first, while the host and owner it was
// given still exist, and app goes last. Keep new widget members below app.
class VideoWindowTest : public ::testing::Test {
 protected:
  // Before any widget member: the application object must exist first.
  struct App {
    App() { testing::EnsureQtApp(); }
  } app;

  void SetUp() override {
    // The left-click test compares the main window's corner with (200, 600), so a new position
    // here has to be changed there as well.
    host.main.setGeometry(200, 600, 400, 120);
    window = std::make_unique<CVideoWindow>(host, owner);
  }
  QRect Screen() const { return window->screen()->geometry(); }

  RecordingHost host;
  RecordingOwner owner;
  std::unique_ptr<CVideoWindow> window;
};

// Flattens a menu into "text|enabled|checked" lines, pop-ups indented.
void Describe(const QMenu& menu, const QString& indent, QStringList& out) {
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      out << indent + "-";
    } else if (action->menu()) {
      // A pop-up's heading shows its text alone, without id, grey or check; its entries follow
      // with two more spaces of indent per level.
      out << indent + action->text() + ":";
      Describe(*action->menu(), indent + "  ", out);
    } else {
      // Grey comes before the check mark, so a disabled entry reads "40003 Play\tx [grey]".
      // Expected strings must match this spacing exactly.
      out << indent + QString("%1 %2%3%4")
                          .arg(action->data().toInt())
                          .arg(action->text())
                          .arg(action->isEnabled() ? "" : " [grey]")
                          .arg(action->isChecked() ? " [x]" : "");
    }
  }
}

QStringList MenuLines(bool still, bool fullScreen, int state, int balance) {
  const auto menu = BuildMenu(VideoContextMenu(still, fullScreen, state, balance), nullptr);
  QStringList lines;
  Describe(*menu, "", lines);
  return lines;
}

TEST(ContextMenu, ClipMenuItemsInOrderWithGreyAndChecks) {
  testing::EnsureQtApp();
  const QStringList expected = {
      "40016 Full Screen\tm [x]", "40036 Original Size\tn", "40039 Double Size", "-",
      "40003 Play\tx [grey]", "40004 Pause\tc", "40005 Stop\tv", "40061 Skip Forward\tq",
      "40062 Skip Backward\tw", "Scan:", "  40006 Fast Forward\tf", "  40007 Fast Backward\tr",
      "  40063 Slow Forward\td", "  40029 Step Forward\ta", "  40065 Step Backward\ts", "-",
      "Audio:", "  40060 Stereo Channel", "  40059 Left Channel [x]", "  40058 Right Channel", "-",
      "40001 About ", "40047 Close"};
  // Full screen checks the first line, state 2 greys Play, and balance -1 checks the left channel.
  EXPECT_EQ(MenuLines(false, true, 2, -1), expected);
}

TEST(ContextMenu, StateGreysTransportItemsAndBalanceChecksOneChannel) {
  testing::EnsureQtApp();
  struct Case {
    int state;
    bool playGrey, pauseGrey, stopGrey;
  };
  // State 0 greys Pause and Stop, 1 only Pause, 2 only Play, and 4 none of the three.
  for (const Case& c : {Case{0, false, true, true}, Case{1, false, true, false},
                        Case{2, true, false, false}, Case{4, false, false, false}}) {
    SCOPED_TRACE(c.state);
    const QStringList lines = MenuLines(false, false, c.state, 0);
    EXPECT_EQ(lines.contains("40003 Play\tx [grey]"), c.playGrey);
    EXPECT_EQ(lines.contains("40004 Pause\tc [grey]"), c.pauseGrey);
    EXPECT_EQ(lines.contains("40005 Stop\tv [grey]"), c.stopGrey);
    // contains() compares whole lines, so a trailing " [x]" would make this fail.
    EXPECT_TRUE(lines.contains("40016 Full Screen\tm"));  // not full screen: no check
  }
  for (const auto& [balance, checked] : {std::pair{1, "  40058 Right Channel [x]"},
                                         std::pair{0, "  40060 Stereo Channel [x]"},
                                         std::pair{-1, "  40059 Left Channel [x]"}}) {
    const QStringList lines = MenuLines(false, false, 2, balance);
    EXPECT_TRUE(lines.contains(checked)) << balance;
    // filter() keeps lines that contain the text, so this counts the checks in the whole menu. The
    // full-screen flag must stay false here, as its check would make the count 2.
    EXPECT_EQ(lines.filter("[x]").size(), 1) << balance;
  }
}

TEST(ContextMenu, StillMenuItemsInOrder) {
  testing::EnsureQtApp();
  // The ids 40016, 40036 and 40039 are the clip menu's too, under other captions.
  const QStringList expected = {"40016 FullScreen\tm", "40036 Original size (100%)\tn",
                                "40037 Half size (50%)", "40039 Double size (200%)", "-",
                                "40009 Previous\tz", "40008 Next\tb", "-", "40001 About ",
                                "40047 Close"};
  EXPECT_EQ(MenuLines(true, false, 0, 0), expected);
  EXPECT_EQ(MenuLines(true, true, 0, 0).front(), "40016 FullScreen\tm [x]");
}

TEST_F(VideoWindowTest, StartsHiddenAboveTheMainWindowWithItsTitleAndBlackBackground) {
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Video Window");
  EXPECT_FALSE(window->geometry().isEmpty());
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  window->SetCaption("clip.mpg  (Paused)");
  EXPECT_EQ(window->windowTitle(), "clip.mpg  (Paused)");
}

TEST_F(VideoWindowTest, WithoutAPictureSizingAndFullScreenDoNothing) {
  EXPECT_FALSE(window->VideoSize());
  EXPECT_TRUE(window->CurrentPicture().isNull());
  const QRect before = window->geometry();
  EXPECT_FALSE(window->SetVideoSize(1, 1));
  // Shown first, so that being hidden cannot be the reason why full screen is refused.
  window->ShowVideo();
  window->EnterFullScreen();
  EXPECT_FALSE(window->IsFullScreen());
  EXPECT_EQ(window->geometry(), before);
}

TEST_F(VideoWindowTest, StillImageSizesWithScrollBarsOnlyWhenLargerThanTheWorkArea) {
  const QSize work = window->screen()->availableGeometry().size();
  QImage small(work.width() / 2, work.height() / 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  window->ShowStillImage(small);
  ASSERT_TRUE(window->SetVideoSize(1, 1));
  window->ShowVideo();
  // These two pointers serve to the end of the test, so the window has to keep its bar objects
  // when a new picture arrives. The scrolling part also takes bars[0] as the horizontal one.
  auto bars = window->findChildren<QScrollBar*>();
  ASSERT_EQ(bars.size(), 2);
  EXPECT_FALSE(bars[0]->isVisible());
  EXPECT_FALSE(bars[1]->isVisible());
  // QWidget::size() leaves out the window frame, so without bars it equals the picture's size.
  EXPECT_EQ(window->size(), small.size());
  EXPECT_EQ(window->VideoSize(), small.size());

  // The arguments are multiplier and divider: a 960 x 540 picture becomes 480 x 270.
  EXPECT_TRUE(window->SetVideoSize(1, 2));
  EXPECT_EQ(window->size(), small.size() / 2);

  // Both bars appear only when the picture exceeds the work area in each direction, so the test
  // depends on a screen smaller than this picture.
  QImage large(2000, 1500, QImage::Format_RGB32);
  large.fill(Qt::blue);
  window->ShowStillImage(large);
  ASSERT_TRUE(window->SetVideoSize(1, 1));
  EXPECT_TRUE(bars[0]->isVisible());
  EXPECT_TRUE(bars[1]->isVisible());
  EXPECT_EQ(window->pos(), window->screen()->availableGeometry().topLeft());
  EXPECT_LE(window->width(), work.width());
  EXPECT_LE(window->height(), work.height());
  for (QScrollBar* bar : bars) {
    const int visible = bar->orientation() == Qt::Horizontal ? window->width() : window->height();
    const int picture = bar->orientation() == Qt::Horizontal ? 2000 : 1500;
    // The range is the picture less what stays visible beside the other bar: a 1000 pixel wide
    // window with a bar 16 thick shows 984 columns, which leaves 2000 - 984 = 1016 to scroll.
    EXPECT_EQ(bar->maximum(), picture - (visible - window->style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
  }
  // Scrolling moves the picture by the bar's position; a thumb released at
  // 0 only scrolls back.
  QWidget* picture = nullptr;
  // The picture's widget is recognised by its size: it keeps the full 2000 x 1500 even though only
  // a part of it shows.
  for (QWidget* child : window->findChildren<QWidget*>())
    if (child->size() == QSize(2000, 1500)) picture = child;
  ASSERT_TRUE(picture);
  // Scrolling right or down moves the picture's widget left or up within its parent, hence the
  // negative coordinates below.
  bars[0]->setValue(100);
  bars[1]->setValue(40);
  EXPECT_EQ(picture->pos(), QPoint(-100, -40));
  bars[0]->setValue(0);
  EXPECT_EQ(picture->pos(), QPoint(0, -40));

  // Full screen fits the picture; coming back restores the bars.
  window->EnterFullScreen();
  EXPECT_FALSE(bars[0]->isVisible());
  window->LeaveFullScreen();
  EXPECT_TRUE(bars[0]->isVisible());
  EXPECT_TRUE(bars[1]->isVisible());
  EXPECT_EQ(picture->size(), QSize(2000, 1500));
}

TEST_F(VideoWindowTest, StillFullScreenCentresAPictureThatFitsAndEscapeRestoresTheWindow) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::green);
  window->ShowStillImage(image);
  ASSERT_TRUE(window->SetVideoSize(1, 1));
  window->ShowVideo();
  const QRect windowed = window->geometry();

  window->ToggleFullScreen();
  ASSERT_TRUE(window->IsFullScreen());
  // Lets pending resize and layout events run before the child geometry is read.
  QTest::qWait(10);
  // The picture keeps its own size, in the middle.
  const auto views = window->findChildren<QWidget*>();
  const QRect screen = Screen();
  bool centred = false;
  // In an 800 x 600 window the expected rectangle starts at (300, 250). The window's own size is
  // used, not the screen's, which is only printed on failure.
  for (QWidget* view : views)
    if (view->geometry() == QRect((window->width() - 200) / 2, (window->height() - 100) / 2, 200, 100))
      centred = true;
  EXPECT_TRUE(centred) << screen.width() << "x" << screen.height();

  // Only the release is sent, so leaving full screen has to hang on the release of Escape, not on
  // its press.
  QTest::keyRelease(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->IsFullScreen());
  EXPECT_EQ(window->geometry(), windowed);
}

TEST_F(VideoWindowTest, TakeDownInFullScreenReportsItForTheNextClip) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  window->ShowStillImage(image);
  window->ShowVideo();
  window->EnterFullScreen();
  ASSERT_TRUE(window->IsFullScreen());
  // The result tells whether the window was in full screen when taken down, although it no longer
  // is once the call returns.
  EXPECT_TRUE(window->TakeDown());
  EXPECT_FALSE(window->IsFullScreen());
  EXPECT_FALSE(window->isVisible());

  // A new window that never entered full screen answers false: the state is not carried over from
  // the first one.
  CVideoWindow second(host, owner);
  EXPECT_FALSE(second.TakeDown());
}

TEST_F(VideoWindowTest, ClosingPostsCloseToTheMainWindowAndKeepsTheWindow) {
  window->ShowVideo();
  // close() returns false because the close event is refused. The request goes out as 40047, the
  // id of the menu's Close item, and exactly once.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(host.commands, std::vector<int>{40047});
}

TEST_F(VideoWindowTest, KeysAndDoubleClickReachTheEngineAndTheMainWindow) {
  window->ShowVideo();
  QTest::keyClicks(window.get(), "xq");
  EXPECT_EQ(host.chars, "xq");
  QTest::mouseDClick(window.get(), Qt::LeftButton);
  // Characters are collected by the host, but the double click arrives at the owner as 40016, the
  // menu's full-screen id, and only once.
  EXPECT_EQ(owner.commands, std::vector<int>{40016});
}

TEST_F(VideoWindowTest, LeftClicksToggleTheMainWindowOnTop) {
  window->ShowVideo();
  // windowHandle() is null until the widget has a native window, so the main window must be shown
  // before onTop is called.
  host.main.show();
  const auto onTop = [&] {
    return bool(host.main.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  };
  // Outside full screen the arrangement alternates with each click (where it
  // starts depends on earlier clicks in the process).
  std::vector<bool> states;
  // Three clicks give two changes, one in each direction, which proves the alternation whatever
  // the starting state.
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(window.get(), Qt::LeftButton);
    states.push_back(onTop());
  }
  EXPECT_NE(states[0], states[1]);
  EXPECT_NE(states[1], states[2]);
  // Changing a widget's window flags through QWidget hides it, so visibility and position are
  // checked as well as the flag.
  EXPECT_TRUE(host.main.isVisible());
  EXPECT_EQ(host.main.geometry().topLeft(), QPoint(200, 600));

  // In full screen: the first click puts the main window behind the
  // picture, the second shows it above the picture.
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  window->ShowStillImage(image);
  window->EnterFullScreen();
  ASSERT_TRUE(window->IsFullScreen());
  // The three clicks above may have ended in either arrangement; the result here must not depend
  // on which.
  QTest::mouseClick(window.get(), Qt::LeftButton);
  EXPECT_FALSE(onTop());
  QTest::mouseClick(window.get(), Qt::LeftButton);
  EXPECT_TRUE(onTop());
  EXPECT_TRUE(host.main.isVisible());
  EXPECT_EQ(host.main.geometry().topLeft(), QPoint(200, 600));
}

TEST_F(VideoWindowTest, TimersByIdPollThePositionAndDeferFullScreenOnce) {
  window->StartTimer(CVideoWindow::kPositionTimer, 5);
  // Waiting for a second poll shows that this timer repeats.
  EXPECT_TRUE(QTest::qWaitFor([&] { return owner.positionPolls >= 2; }, 5000));
  window->StopTimer(CVideoWindow::kPositionTimer);
  const int polls = owner.positionPolls;
  // Six periods of 5 ms, enough for a timer still running to raise the count.
  QTest::qWait(30);
  EXPECT_EQ(owner.positionPolls, polls);

  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  window->ShowStillImage(image);
  window->ShowVideo();
  window->StartTimer(CVideoWindow::kDeferredFullScreen, 5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->IsFullScreen(); }, 5000));
  window->LeaveFullScreen();
  // Ten periods: a repeating timer would have gone back to full screen by now.
  QTest::qWait(50);
  EXPECT_FALSE(window->IsFullScreen());  // fired once only
}

// A window whose mouse has been idle for as long as the test says.
class IdleWindow : public CVideoWindow {
 public:
  using CVideoWindow::CVideoWindow;
  qint64 idle = 0;

 protected:
  // Replaces the measured idle time, so the limit can be crossed without waiting for it.
  qint64 MouseIdleMilliseconds() const override { return idle; }
};

TEST_F(VideoWindowTest, CursorHidesAfterLongIdleInFullScreenAndComesBackWithTheMouse) {
  IdleWindow idle(host, owner);
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  idle.ShowStillImage(image);
  idle.ShowVideo();
  // Runs the cursor timer for a moment and stops it, so the cursor is judged only at chosen
  // points. The timer may fire several times in the 20 ms.
  const auto fire = [&] {
    idle.StartTimer(CVideoWindow::kCursorTimer, 1);
    QTest::qWait(20);
    idle.StopTimer(CVideoWindow::kCursorTimer);
  };
  // Well over the limit, so only the missing full screen can keep the arrow.
  idle.idle = 200000;
  fire();
  EXPECT_EQ(idle.cursor().shape(), Qt::ArrowCursor);  // not full screen
  idle.EnterFullScreen();
  ASSERT_TRUE(idle.IsFullScreen());
  idle.idle = 90000;
  fire();
  EXPECT_EQ(idle.cursor().shape(), Qt::ArrowCursor);  // not idle long enough
  // Together with the 90000 above this brackets the limit: it hides at 100001 ms but not yet at
  // 90000.
  idle.idle = 100001;
  fire();
  EXPECT_EQ(idle.cursor().shape(), Qt::BlankCursor);
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 20), idle.mapToGlobal(QPointF(30, 20)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // The idle value stays at 100001, so the arrow comes back through the event itself, and the next
  // timer run hides it again.
  QCoreApplication::sendEvent(&idle, &move);
  EXPECT_EQ(idle.cursor().shape(), Qt::ArrowCursor);
  fire();
  EXPECT_EQ(idle.cursor().shape(), Qt::BlankCursor);
  idle.LeaveFullScreen();
  EXPECT_EQ(idle.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(VideoWindowTest, GraphNotifyFromOtherThreadsArrivesOnTheUiThread) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([this] {
      for (int n = 0; n < 25; ++n) window->PostGraphNotify();
    });
  // Joining ensures that all 4 x 25 posts are made, while the event loop has not yet run on this
  // thread.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(owner.graphNotifies, 0);  // nothing runs on the posting threads
  QCoreApplication::processEvents();
  // One notification per post: they are not merged into fewer.
  EXPECT_EQ(owner.graphNotifies, 100);
  // After take-down nothing more arrives.
  window->TakeDown();
  window->PostGraphNotify();
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.graphNotifies, 100);
}

}  // namespace
}  // namespace solvanta
