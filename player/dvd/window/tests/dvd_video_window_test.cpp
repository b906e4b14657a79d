/*
 * Drives the DVD video window with synthetic events and checks what reaches a recording host and
 * client. The fixture makes the application, then a shown main window, then the window under test,
 * whose picture sizes are fixed and whose clock reads a field the tests advance by hand. Input is
 * sent straight to the widget, so its effects can be checked on the next line; notifications from
 * other threads and deferred deletion need posted events to be processed first. The last tests
 * hold the window through the handle from CreateDvdVideoWindow and let go of it at awkward
 * moments.
 */
#include "player/dvd/window/dvd_video_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <thread>
#include <vector>

#include "player/shell/engine_api.h"
#include "player/dvd/window/tests/recording_client.h"
#include "player/testsupport/qt_test_app.h"
#include "player/testsupport/recording_host.h"

namespace solvanta {
namespace {

using RecordingHost = testing::MainDialogHost;

// A 4:3 NTSC picture (720 x 480 pixels shown 640 x 480) without a pipeline.
class TestWindow : public CDvdVideoWindow {
 public:
  using CDvdVideoWindow::CDvdVideoWindow;
  using CDvdVideoWindow::OnCursorTimer;

 protected:
  // Decoded size first, then display size. Fixed values let mouse points be mapped to picture
  // pixels without a video sink.
  std::optional<PictureSizes> CurrentPictureSizes() const override {
    return PictureSizes{{720, 480}, {640, 480}};
  }
};

class DvdVideoWindowTest : public ::testing::Test {
 protected:
  // Declared before the other members because members are constructed in order: the application
  // must exist before `host` makes its widgets.
  struct App {
    App() { testing::EnsureQtApp(); }
  } app;

  void SetUp() override {
    host.main.setGeometry(200, 600, 400, 120);
    // A real icon makes the later cacheKey comparison mean something, since two null icons would
    // compare equal too.
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    host.main.setWindowIcon(QIcon(icon));
    host.main.show();
    window = std::make_unique<TestWindow>(host, client);
    // Captures the fixture, so a test that adds to `now` moves the window's idle time without
    // waiting.
    window->SetClock([this] { return now; });
  }
  QSize ScreenSize() const { return window->screen()->geometry().size(); }

  // `at` is in window coordinates. A release reports no buttons held, because Qt's buttons state
  // excludes the button that caused the release. sendEvent runs the handler before it returns.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent event(type, QPointF(at), window->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
  }
  void Key(QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(window.get(), &event);
  }
  // A key pressed and released in the window.
  void KeyUp(int key) {
    Key(QEvent::KeyPress, key);
    Key(QEvent::KeyRelease, key);
  }
  // Reads the flag from the native window, which exists because SetUp has shown the main window.
  bool MainOnTop() const {
    return host.main.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  }

  // Members are destroyed in reverse order, so the window goes first while the host and client it
  // was given still exist.
  RecordingHost host;
  RecordingClient client;
  qint64 now = 1000;
  std::unique_ptr<TestWindow> window;
};

TEST_F(DvdVideoWindowTest, StartsHiddenAsEventWindowAboveTheMainWindow) {
  EXPECT_EQ(window->objectName(), "EventWindow");
  EXPECT_EQ(window->windowTitle(), "Video Window");
  EXPECT_EQ(window->windowIcon().cacheKey(), host.main.windowIcon().cacheKey());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->geometry().isEmpty());
  EXPECT_LE(window->geometry().bottom(), host.main.frameGeometry().top());
  window->SetVideoWindowTitle("DVD Video Window");
  EXPECT_EQ(window->windowTitle(), "DVD Video Window");
  window->ShowOnFirstPlay();
  EXPECT_TRUE(window->isVisible());
  // Later Plays leave a window the user hid alone.
  window->hide();
  window->ShowOnFirstPlay();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(DvdVideoWindowTest, MainWindowAtTheTopOfTheScreenStillGivesAWindow) {
  // Nothing fits above a main window at y 0, yet the new window must keep a size of at least 160 x
  // 120.
  host.main.move(0, 0);
  TestWindow second(host, client);
  EXPECT_GE(second.width(), 160);
  EXPECT_GE(second.height(), 120);
}

// The offscreen screen is 800 x 800: 7200 x 4800 is too wide and too tall,
// 800 / 7200 < 800 / 4800, so the picture is letterboxed 800 x 534 at y 133.
TEST_F(DvdVideoWindowTest, FullScreenFitsTheNativeSizeAndLeavingRestores) {
  ASSERT_EQ(ScreenSize(), QSize(800, 800));
  window->ShowOnFirstPlay();
  const QRect before = window->geometry();
  window->ToggleFullScreen(QSize(720, 480));
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_EQ(window->size(), QSize(800, 800));
  // Width limits the scale: 800 * 480 / 720 is 533.3, taken up to 534, and (800 - 534) / 2 gives y
  // 133.
  EXPECT_EQ(window->VideoRect(), QRect(0, 133, 800, 534));
  window->ToggleFullScreen(QSize(720, 480));
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_EQ(window->geometry(), before);
  EXPECT_EQ(window->VideoRect(), QRect(QPoint(0, 0), before.size()));
}

TEST_F(DvdVideoWindowTest, FullScreenWithoutAPictureSizeFillsTheScreen) {
  // A missing size, an empty one and one with a single zero side all count as no size; the picture
  // then gets the whole screen.
  for (const std::optional<QSize> size : {std::optional<QSize>(), std::optional<QSize>(QSize(0, 0)),
                                          std::optional<QSize>(QSize(720, 0))}) {
    window->ToggleFullScreen(size);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(window->VideoRect(), QRect(QPoint(0, 0), ScreenSize()));
    window->LeaveFullScreen();
  }
}

TEST_F(DvdVideoWindowTest, VideoScaleSizesTheInsideAndLeavesFullScreenFirst) {
  struct Case {
    int multiplier, divisor;
    QSize expected;
  };
  const Case cases[] = {{1, 1, {720, 480}}, {1, 2, {360, 240}}, {2, 1, {1440, 960}}};
  for (const Case& c : cases) {
    window->SetVideoScale(c.multiplier, c.divisor, QSize(720, 480));
    EXPECT_EQ(window->size(), c.expected) << c.multiplier << "/" << c.divisor;
    EXPECT_EQ(window->VideoRect(), QRect(QPoint(0, 0), c.expected));
  }
  // Now 1440 x 960 from the last case. A zero divisor, no size and an empty size must each leave
  // it alone.
  const QSize kept = window->size();
  window->SetVideoScale(1, 0, QSize(720, 480));
  window->SetVideoScale(1, 1, std::nullopt);
  window->SetVideoScale(1, 1, QSize(0, 0));
  EXPECT_EQ(window->size(), kept);

  // Scaling from full screen has to leave it first; the result is the scaled size, not the
  // geometry from before full screen.
  window->ToggleFullScreen(QSize(720, 480));
  window->SetVideoScale(1, 2, QSize(720, 480));
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_EQ(window->size(), QSize(360, 240));
}

TEST_F(DvdVideoWindowTest, CursorHidesAfterAHundredIdleSecondsInFullScreenOnly) {
  window->OnCursorTimer();
  // Twice the limit passes in a normal window without hiding the cursor, and this idle time must
  // not carry over into full screen.
  now += 200000;
  window->OnCursorTimer();
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

  window->ToggleFullScreen(QSize(720, 480));
  // Exactly 100000 ms is not yet enough; the cursor hides only once the limit is passed, at
  // 100001.
  now += 100000;
  window->OnCursorTimer();
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  now += 1;
  window->OnCursorTimer();
  EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
  Mouse(QEvent::MouseMove, {5, 5});
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  // The move restarted the idle time.
  now += 50000;
  window->OnCursorTimer();
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  now += 60000;
  window->OnCursorTimer();
  EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
  window->LeaveFullScreen();
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DvdVideoWindowTest, NavigationKeysReachTheClientOncePerRelease) {
  const std::pair<int, DvdNavigationKey> cases[] = {
      {Qt::Key_Return, DvdNavigationKey::Activate}, {Qt::Key_Enter, DvdNavigationKey::Activate},
      {Qt::Key_Left, DvdNavigationKey::Left},       {Qt::Key_Up, DvdNavigationKey::Up},
      {Qt::Key_Right, DvdNavigationKey::Right},     {Qt::Key_Down, DvdNavigationKey::Down}};
  for (const auto& [key, expected] : cases) {
    client.keys.clear();
    // Held down: repeated presses and releases, then the real release.
    Key(QEvent::KeyPress, key);
    // Qt marks the release and press pairs of a held key as auto-repeat. Only the unmarked release
    // at the end may count, or one long press would move several buttons.
    Key(QEvent::KeyRelease, key, true);
    Key(QEvent::KeyPress, key, true);
    Key(QEvent::KeyRelease, key);
    ASSERT_EQ(client.keys.size(), 1u) << key;
    EXPECT_EQ(client.keys[0], expected) << key;
  }
  client.keys.clear();
  KeyUp(Qt::Key_Escape);
  KeyUp(Qt::Key_Space);
  EXPECT_TRUE(client.keys.empty());
}

// Enter or Escape that chose or closed the context menu was pressed in the
// menu; only its release reaches the window.
TEST_F(DvdVideoWindowTest, AReleaseWithoutItsPressDoesNothing) {
  Key(QEvent::KeyRelease, Qt::Key_Return);
  Key(QEvent::KeyRelease, Qt::Key_Down);
  EXPECT_TRUE(client.keys.empty());
  window->ToggleFullScreen(QSize(720, 480));
  Key(QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_TRUE(window->isFullScreen());
  // A press before the window lost the focus does not count either.
  Key(QEvent::KeyPress, Qt::Key_Return);
  // Losing the focus, as when a pop-up opens, has to forget the pressed key; otherwise the release
  // below would activate a button.
  QFocusEvent focusOut(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(window.get(), &focusOut);
  Key(QEvent::KeyRelease, Qt::Key_Return);
  EXPECT_TRUE(client.keys.empty());
}

TEST_F(DvdVideoWindowTest, EscapeLeavesFullScreenAndLettersGoToTheMainWindow) {
  window->ToggleFullScreen(QSize(720, 480));
  KeyUp(Qt::Key_Escape);
  EXPECT_FALSE(window->isFullScreen());

  QTest::keyClicks(window.get(), "xb");
  EXPECT_EQ(host.chars, "xb");
  EXPECT_TRUE(client.keys.empty());
  EXPECT_TRUE(client.commands.empty());
}

TEST_F(DvdVideoWindowTest, MouseSelectsAndActivatesInPictureCoordinatesAtEverySize) {
  struct Case {
    const char* what;
    int multiplier, divisor;
    bool fullScreen;
    QPoint at;
    QPoint expected;
  };
  // Windows of 360 x 240, 720 x 480 and 1440 x 960 pillarbox the 640 x 480
  // display size; full screen letterboxes it (view 800 x 534 at y 133,
  // drawn 712 x 534 at x 44).
  const Case cases[] = {
      {"half", 1, 2, false, {20 + 45, 25}, {101, 50}},
      {"normal", 1, 1, false, {40, 0}, {0, 0}},
      {"normal centre", 1, 1, false, {360, 240}, {360, 240}},
      {"double", 2, 1, false, {80 + 2 * 320, 2 * 240}, {360, 240}},
      {"full screen", 1, 1, true, {44, 133}, {0, 0}},
      {"full screen centre", 1, 1, true, {44 + 356, 133 + 267}, {360, 240}},
  };
  // Half size: the picture is 320 wide at x 20, so x 65 gives 45 * 720 / 320 = 101.25, cut to 101.
  // Full screen centre: 356 * 720 / 712 = 360 and 267 * 480 / 534 = 240.
  for (const Case& c : cases) {
    window->SetVideoScale(c.multiplier, c.divisor, QSize(720, 480));
    if (c.fullScreen) window->ToggleFullScreen(QSize(720, 480));
    client.selected.clear();
    client.activated.clear();
    // The move selects and the release activates; each list must hold one entry, so neither event
    // does both.
    Mouse(QEvent::MouseMove, c.at);
    Mouse(QEvent::MouseButtonRelease, c.at, Qt::LeftButton);
    ASSERT_EQ(client.selected.size(), 1u) << c.what;
    EXPECT_EQ(client.selected[0], c.expected) << c.what;
    ASSERT_EQ(client.activated.size(), 1u) << c.what;
    EXPECT_EQ(client.activated[0], c.expected) << c.what;
    window->LeaveFullScreen();
  }
  // The black bars hold no buttons.
  window->SetVideoScale(1, 1, QSize(720, 480));
  client.selected.clear();
  client.activated.clear();
  Mouse(QEvent::MouseMove, {10, 10});
  Mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton);
  EXPECT_TRUE(client.selected.empty());
  EXPECT_TRUE(client.activated.empty());
}

TEST_F(DvdVideoWindowTest, ClicksInFullScreenHideThenBringBackTheMainWindow) {
  window->ShowOnFirstPlay();
  window->ToggleFullScreen(QSize(720, 480));
  Mouse(QEvent::MouseButtonRelease, {400, 300}, Qt::LeftButton);
  // Hiding means dropping the stay-on-top flag; the main window itself remains visible, as the
  // last check shows.
  EXPECT_FALSE(MainOnTop());
  Mouse(QEvent::MouseButtonRelease, {400, 300}, Qt::LeftButton);
  EXPECT_TRUE(MainOnTop());
  // Entering full screen again starts with hiding.
  window->LeaveFullScreen();
  window->ToggleFullScreen(QSize(720, 480));
  Mouse(QEvent::MouseButtonRelease, {400, 300}, Qt::LeftButton);
  EXPECT_FALSE(MainOnTop());
  EXPECT_TRUE(host.main.isVisible());
}

TEST_F(DvdVideoWindowTest, ClicksInAWindowAlternateTheMainWindowOnTop) {
  window->ShowOnFirstPlay();
  window->SetVideoScale(1, 1, QSize(720, 480));
  Mouse(QEvent::MouseButtonRelease, {360, 240}, Qt::LeftButton);
  // Which state comes first in a window is left open; only the alternation is checked.
  const bool first = MainOnTop();
  Mouse(QEvent::MouseButtonRelease, {360, 240}, Qt::LeftButton);
  EXPECT_NE(MainOnTop(), first);
  Mouse(QEvent::MouseButtonRelease, {360, 240}, Qt::LeftButton);
  EXPECT_EQ(MainOnTop(), first);
}

TEST_F(DvdVideoWindowTest, RightClickOpensTheMenuFromTheSnapshotAndSendsTheChoice) {
  client.snapshot.playerState = 4;
  client.snapshot.titleCount = 2;
  client.snapshot.chapterCount = 4;
  QStringList seen;
  // Queued before the click because the menu runs its own event loop: the timer fires inside that
  // loop, and the click returns only after the menu closes.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    seen << menu->objectName();
    for (QAction* action : menu->actions()) {
      if (action->data().toInt() == 40003) seen << (action->isEnabled() ? "play enabled" : "play grey");
      if (action->menu() && action->text() == "Chapter") {
        QAction* third = action->menu()->actions().at(2);
        seen << third->text();
        third->trigger();
        menu->close();
        return;
      }
    }
    // Reached when no Chapter pop-up was found; without it the menu's loop would keep the test
    // waiting.
    menu->close();
  });
  Mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::RightButton);
  EXPECT_EQ(seen, QStringList({"DVDMENU", "play grey", "Chapter 3"}));
  EXPECT_EQ(client.commands, std::vector<int>{45403});
}

TEST_F(DvdVideoWindowTest, CloseAndGraphNotifyReachTheClientUntilTearDown) {
  window->ShowOnFirstPlay();
  // Closing is reported to the client and does not hide the window by itself.
  window->close();
  EXPECT_EQ(client.closes, 1);
  EXPECT_TRUE(window->isVisible());
  // The thread has ended before the events are processed, so the notification must be queued and
  // delivered on the test's thread.
  std::thread([this] { window->PostGraphNotify(); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(client.notifies, 1);

  window->ToggleFullScreen(QSize(720, 480));
  // From here the window must be quiet: the counts below stay at 1 although close and notify are
  // tried again, and mouse and key input is dropped.
  window->TearDown();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_TRUE(host.main.isVisible());
  window->close();
  window->PostGraphNotify();
  QCoreApplication::processEvents();
  Mouse(QEvent::MouseMove, {360, 240});
  KeyUp(Qt::Key_Return);
  EXPECT_EQ(client.closes, 1);
  EXPECT_EQ(client.notifies, 1);
  EXPECT_TRUE(client.selected.empty());
  EXPECT_TRUE(client.keys.empty());
}

// The engine may let go of the window while one of the window's own
// handlers is still on the stack: the widget goes quiet at once and is
// deleted from the event loop.
TEST_F(DvdVideoWindowTest, ReleasedWindowGoesQuietAndIsDeletedLater) {
  std::unique_ptr<DvdWindow> handle = CreateDvdVideoWindow(host, client);
  QWidget* raw = handle->widget();
  ASSERT_NE(raw, nullptr);
  // QPointer turns null when the widget is deleted, which lets the test tell hidden from destroyed
  // without touching a dangling pointer.
  const QPointer<QWidget> alive = raw;
  EXPECT_EQ(raw->objectName(), "EventWindow");
  handle->ShowOnFirstPlay();
  EXPECT_TRUE(raw->isVisible());
  const std::function<void()> notify = [&handle] { handle->PostGraphNotify(); };
  std::thread(notify).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(client.notifies, 1);

  // A notification still queued when the engine lets go is not delivered.
  std::thread(notify).join();
  // Hides the widget and drops the queued notification, but the object must survive for handlers
  // still running on it.
  handle.reset();
  ASSERT_TRUE(alive);
  EXPECT_FALSE(raw->isVisible());
  raw->close();
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(raw, &enter);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(client.closes, 0);
  EXPECT_EQ(client.notifies, 1);
  EXPECT_TRUE(client.keys.empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
}

// The context menu runs a nested event loop; the engine may let go of the
// window inside it (another file opened through the single-instance hand-off).
TEST_F(DvdVideoWindowTest, WindowReleasedWhileItsMenuIsOpen) {
  std::unique_ptr<DvdWindow> handle = CreateDvdVideoWindow(host, client);
  const QPointer<QWidget> alive = handle->widget();
  handle->ShowOnFirstPlay();
  bool menuShown = false;
  QTimer::singleShot(0, [&] {
    // Read before the reset, so it records that the handle is let go while the menu is open.
    menuShown = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    handle.reset();
  });
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  // Returns only when the menu's loop ends. Nothing in the test closes the menu, so letting go of
  // the window has to end it.
  QApplication::sendEvent(alive, &release);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(menuShown);
  EXPECT_FALSE(alive);
  EXPECT_TRUE(client.commands.empty());
}

}  // namespace
}  // namespace solvanta
