/*
 * Drives the skin window and its controls as a user would, with synthetic mouse and key events,
 * and checks the notifications that come back. The fixture writes a set of flat-coloured images
 * and two skins into a temporary folder; a test loads one of them, acts on the controls and reads
 * what the recording window collected. Because each image has one colour, a single pixel tells
 * which of them a control is showing. The last tests cover the scrolling text field and the
 * hyperlink item, which need no skin.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "player/skin/hyperlink_item.h"
#include "player/skin/marquee_text.h"
#include "player/skin/skin_dialog.h"
#include "player/skin/skin_events.h"
#include "player/skin/skin_file.h"
#include "player/skin/skin_tokens.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// A skin window that records what reaches its notifications.
class RecordingDialog : public CSkinDialog {
 public:
  void OnSkinButton(const QString& name) override { clickedButtons.push_back(name); }
  // Keeps the calls in order with all their arguments, so a test can compare the whole sequence
  // and also notice a call too many.
  void OnSkinTrackbar(const QString& name, int code, int position) override {
    trackbarCalls.push_back({name, code, position});
  }
  void OnSkinText(const QString& name) override { clickedTexts.push_back(name); }
  void OnSkinProgress(const QString& name) override { progress.push_back(name); }
  void OnSkinMouseOver(const QString& name, int, int) override { hovered.push_back(name); }
  void ReportRegionFailure() override { ++regionFailures; }

  struct TrackbarCall {
    QString name;
    int code;
    int position;
    // Lets a vector of calls be compared in one EXPECT_EQ.
    bool operator==(const TrackbarCall&) const = default;
  };
  std::vector<QString> clickedButtons, clickedTexts, progress, hovered;
  std::vector<TrackbarCall> trackbarCalls;
  std::vector<std::pair<Qt::MouseButton, QPoint>> popups;
  int regionFailures = 0;

 protected:
  void customEvent(QEvent* event) override {
    // The type check is what makes the cast below valid, as other custom events may arrive here
    // too.
    if (event->type() == CPopupScreenPointEvent::EventType()) {
      auto* popup = static_cast<CPopupScreenPointEvent*>(event);
      EXPECT_EQ(popup->marker(), POPUP_SCREEN_POINT);
      popups.emplace_back(popup->button(), popup->screenPoint());
    }
  }
};

QImage Filled(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Writes the skins but loads none; each test picks its own. a.ini has all four kinds of control
// and every background image, while b.ini has fewer controls, two trackbars of one name and no
// Over, Selected or Disabled image, so leftovers of a.ini show up after a switch.
class SkinWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    ASSERT_TRUE(dir_.isValid());
    // Main is larger than Mask on purpose: the window takes the Mask's size.
    Save("main.png", Filled({340, 130}, QColor(10, 20, 30)));
    Save("over.png", Filled({340, 130}, QColor(200, 0, 0)));
    Save("down.png", Filled({340, 130}, QColor(0, 200, 0)));
    Save("grey.png", Filled({340, 130}, QColor(90, 90, 90)));
    QImage mask = Filled({320, 120}, Qt::black);
    mask.setPixel(0, 0, qRgb(255, 255, 255));  // a cut corner
    Save("mask.png", mask);
    Save("thumb.png", Filled({10, 10}, Qt::yellow));
    Save("thumb2.png", Filled({10, 10}, Qt::cyan));
    WriteIni("a.ini",
             "[BACKGROUND]\nMain=main.png\nMask=mask.png\nOver=over.png\nSelected=down.png\n"
             "Disabled=grey.png\n"
             "[BUTTON]\n"
             "1=ID_PLAYBACK_PLAY,10,10,20,20,Play,N\n"
             "2=ID_FILE_EJECT,40,10,20,20,Eject,N\n"
             "3=ID_CHANGE_SKIN,70,10,20,20,Skin,T\n"
             "[TEXTINFO]\n"
             "1=ID_SONG_NAME,DejaVu Sans,T,N,12,255,100,10,150,14,NO FILE,x\n"
             "2=TEXT_HINT,DejaVu Sans,N,F,11,16711680,100,26,150,14,,x\n"
             "[TRACKBARINFO]\n"
             "1=IDC_SLIDER1_PLAYBACK_POSITION,thumb.png,thumb2.png,10,60,300,10,H,0,x\n"
             "2=IDC_SLIDER1_VOLUME,thumb.png,thumb2.png,10,80,300,10,H,100,x\n"
             "[PROGRESSINFO]\n"
             "1=PROGRESS,Where,10,100,100,10,N\n");
    WriteIni("b.ini",
             "[BACKGROUND]\nMain=main.png\nMask=mask.png\n"
             "[BUTTON]\n1=ID_FILE_EXIT,5,5,10,10,Exit,N\n"
             "[TRACKBARINFO]\n"
             "1=IDC_SLIDER1_VOLUME,thumb.png,thumb2.png,10,80,100,10,H,10,x\n"
             "2=IDC_SLIDER1_VOLUME,thumb.png,thumb2.png,10,95,100,10,H,20,x\n");
  }

  // The assertion leaves this helper but not SetUp, so a failed save is reported and the setup
  // goes on.
  void Save(const QString& name, const QImage& image) { ASSERT_TRUE(image.save(dir_.filePath(name))); }
  void WriteIni(const QString& name, const QByteArray& text) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // Builds the skin without showing the window, which is enough for checks on geometry, images and
  // values.
  void Load(const QString& ini) {
    dialog_.SetSkinPath(dir_.filePath(ini));
    dialog_.LoadSkin();
  }
  // Goes through the window's own initialisation and waits until it is on screen, for tests that
  // send mouse or key events.
  void ShowLoaded(const QString& ini) {
    dialog_.SetSkinPath(dir_.filePath(ini));
    dialog_.OnInitDialog();
    dialog_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  }
  CSkinButton& Button(size_t i) { return *dialog_.buttons().at(i); }
  CSkinSlider& Slider(size_t i) { return *dialog_.trackbars().at(i); }

  // Declared before dialog_ so that it is initialised first: a widget can't be constructed without
  // an application. Members die in reverse order, so the dialog also goes before the folder with
  // its images.
  QApplication& app_ = testing::EnsureQtApp();
  QTemporaryDir dir_;
  RecordingDialog dialog_;
};

TEST_F(SkinWidgetsTest, LoadSkinBuildsControlsAndTakesTheMaskSizeAndShape) {
  Load("a.ini");
  EXPECT_EQ(dialog_.size(), QSize(320, 120));
  ASSERT_EQ(dialog_.buttons().size(), 3u);
  ASSERT_EQ(dialog_.texts().size(), 2u);
  ASSERT_EQ(dialog_.trackbars().size(), 2u);
  ASSERT_EQ(dialog_.progressBars().size(), 1u);
  EXPECT_EQ(Button(1).controlName, "ID_FILE_EJECT");
  // Entries in the file count from 1 and the index from 0, so entry 2 has index 1.
  EXPECT_EQ(Button(1).controlIndex, 1);
  EXPECT_EQ(Button(1).geometry(), QRect(40, 10, 20, 20));
  EXPECT_EQ(Button(1).toolTip(), "Eject");
  EXPECT_TRUE(Button(2).twoState);
  EXPECT_EQ(Button(0).overImage.pixelColor(0, 0), QColor(200, 0, 0));
  EXPECT_EQ(Slider(1).value(), 100);
  EXPECT_EQ(Slider(0).maximum(), 100);
  EXPECT_EQ(Slider(0).thumbImage.size(), QSize(10, 10));
  // The white corner pixel is cut out of the window, and its black neighbour belongs to it.
  EXPECT_FALSE(dialog_.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(dialog_.mask().contains(QPoint(1, 0)));
  EXPECT_TRUE(dialog_.mask().contains(QPoint(319, 119)));
}

TEST_F(SkinWidgetsTest, TextFieldsTakeColourFontAndInitialText) {
  Load("a.ini");
  const CSkinText& song = *dialog_.texts()[0];
  EXPECT_EQ(song.text(), "NO FILE");
  // The colour number holds red in its lowest byte: 255 is pure red, and the 16711680 of the other
  // field is 0xFF0000, pure blue.
  EXPECT_EQ(song.textColour, QColor(255, 0, 0));
  EXPECT_EQ(song.font().pixelSize(), 12);
  EXPECT_EQ(song.font().weight(), QFont::Bold);
  EXPECT_FALSE(song.font().italic());
  const CSkinText& hint = *dialog_.texts()[1];
  EXPECT_EQ(hint.textColour, QColor(0, 0, 255));
  EXPECT_TRUE(hint.font().italic());
}

TEST_F(SkinWidgetsTest, SwitchingSkinsTwiceLeavesExactlyTheLastSkinsControls) {
  // Going back and forth twice shows controls that pile up with each load, which a single switch
  // might hide.
  Load("a.ini");
  Load("b.ini");
  Load("a.ini");
  Load("b.ini");
  ASSERT_EQ(dialog_.buttons().size(), 1u);
  EXPECT_EQ(Button(0).controlName, "ID_FILE_EXIT");
  EXPECT_TRUE(dialog_.texts().empty());
  EXPECT_EQ(dialog_.trackbars().size(), 2u);
  EXPECT_TRUE(dialog_.progressBars().empty());
  // No child window of the earlier skins is left behind.
  EXPECT_EQ(dialog_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3);
  EXPECT_TRUE(dialog_.overImage().isNull());  // b.ini names no Over image
}

TEST_F(SkinWidgetsTest, NamedOperationsActOnTheFirstControlOfTheName) {
  Load("b.ini");
  // Both trackbars of b.ini have this name and start at 10 and 20; the second must keep its value
  // and its range.
  dialog_.SetTrackbarPos("IDC_SLIDER1_VOLUME", 77);
  EXPECT_EQ(Slider(0).value(), 77);
  EXPECT_EQ(Slider(1).value(), 20);
  EXPECT_EQ(dialog_.GetTrackbarPos("IDC_SLIDER1_VOLUME"), 77);
  EXPECT_EQ(dialog_.GetTrackbarPos("NO_SUCH"), 0);
  dialog_.SetTrackbarRange("IDC_SLIDER1_VOLUME", 600);
  EXPECT_EQ(Slider(0).maximum(), 600);
  EXPECT_EQ(Slider(1).maximum(), 100);

  Load("a.ini");
  dialog_.SetText("ID_SONG_NAME", "clip.mpg");
  // An unknown name is ignored; the checks that follow show that no other control took the text.
  dialog_.SetText("NO_SUCH", "x");
  EXPECT_EQ(dialog_.texts()[0]->text(), "clip.mpg");
  EXPECT_EQ(dialog_.texts()[1]->text(), "");
  dialog_.EnableButton("ID_PLAYBACK_PLAY", false);
  EXPECT_FALSE(Button(0).isEnabled());
  // The grey comes from the Disabled image, so the look follows the enabled state at once.
  EXPECT_EQ(Button(0).CurrentImage().pixelColor(0, 0), QColor(90, 90, 90));
  dialog_.EnableButton("NO_SUCH", false);
  EXPECT_TRUE(Button(1).isEnabled());
}

TEST_F(SkinWidgetsTest, ButtonClickReachesOnSkinButtonOnlyWhenReleasedInside) {
  ShowLoaded("a.ini");
  QTest::mouseClick(&Button(0), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(dialog_.clickedButtons, std::vector<QString>{"ID_PLAYBACK_PLAY"});

  QTest::mousePress(&Button(0), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Button(0).CurrentImage().pixelColor(0, 0), QColor(0, 200, 0));  // pressed look
  // The button is 20 by 20, so this release is outside and the press is cancelled; the count stays
  // at the one click from above.
  QTest::mouseRelease(&Button(0), Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(dialog_.clickedButtons.size(), 1u);
}

TEST_F(SkinWidgetsTest, EjectAndRightClicksAskTheWindowForAMenuAtTheScreenPoint) {
  ShowLoaded("a.ini");
  QTest::mouseClick(&Button(1), Qt::LeftButton, {}, QPoint(3, 4));
  QTest::mouseClick(&Button(0), Qt::RightButton, {}, QPoint(6, 7));
  // Delivers menu requests that still wait in the event queue; without it the list could be empty
  // at the checks.
  QCoreApplication::sendPostedEvents(&dialog_);
  EXPECT_TRUE(dialog_.clickedButtons.empty());  // eject sends no command
  ASSERT_EQ(dialog_.popups.size(), 2u);
  EXPECT_EQ(dialog_.popups[0].first, Qt::LeftButton);
  // The point is in screen coordinates, so the click position inside the button has to be mapped.
  EXPECT_EQ(dialog_.popups[0].second, Button(1).mapToGlobal(QPoint(3, 4)));
  EXPECT_EQ(dialog_.popups[1].first, Qt::RightButton);
  EXPECT_EQ(dialog_.popups[1].second, Button(0).mapToGlobal(QPoint(6, 7)));
}

TEST_F(SkinWidgetsTest, TwoStateButtonAlwaysShowsItsNormalLook) {
  ShowLoaded("a.ini");
  CSkinButton& two = Button(2);
  // A plain button would turn green while pressed and grey when disabled; this one has the T flag
  // and stays on the Main image both times.
  QTest::mousePress(&two, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(two.CurrentImage().pixelColor(0, 0), QColor(10, 20, 30));
  QTest::mouseRelease(&two, Qt::LeftButton, {}, QPoint(5, 5));
  two.setEnabled(false);
  EXPECT_EQ(two.CurrentImage().pixelColor(0, 0), QColor(10, 20, 30));
}

TEST_F(SkinWidgetsTest, TrackClicksJumpOnTheirScale) {
  ShowLoaded("a.ini");
  CSkinSlider& position = Slider(0);
  CSkinSlider& volume = Slider(1);
  // With different ranges the same click gives different values: 150 of 300 pixels is half, so 300
  // of 600 here and 50 of 100 for the volume.
  position.setRange(0, 600);
  volume.setValue(0);
  QTest::mouseClick(&position, Qt::LeftButton, {}, QPoint(150, 5));
  EXPECT_EQ(position.value(), 300);
  QTest::mouseClick(&volume, Qt::LeftButton, {}, QPoint(150, 5));
  EXPECT_EQ(volume.value(), 50);
  using Call = RecordingDialog::TrackbarCall;
  // Each click reports once, with code 8. The setValue call above is missing from the list, as a
  // value set from code sends no notification.
  EXPECT_EQ(dialog_.trackbarCalls,
            (std::vector<Call>{{"IDC_SLIDER1_PLAYBACK_POSITION", 8, 300}, {"IDC_SLIDER1_VOLUME", 8, 50}}));
}

TEST_F(SkinWidgetsTest, ThumbPressDragsOnlyWhenTheMouseMoves) {
  ShowLoaded("a.ini");
  CSkinSlider& volume = Slider(1);
  volume.setValue(0);
  // Read after setValue, because the thumb moves with the value.
  const QPoint onThumb = volume.ThumbRect().center();
  QTest::mousePress(&volume, Qt::LeftButton, {}, onThumb);
  EXPECT_TRUE(volume.dragging());
  EXPECT_EQ(volume.value(), 0);
  // Built by hand so that it says the left button is held during the move, which a drag depends
  // on.
  QMouseEvent move(QEvent::MouseMove, QPointF(onThumb + QPoint(145, 0)),
                   QPointF(volume.mapToGlobal(onThumb + QPoint(145, 0))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&volume, &move);
  EXPECT_EQ(volume.value(), 50);  // 145 of the 290 pixels the thumb can travel
  QTest::mouseRelease(&volume, Qt::LeftButton, {}, onThumb + QPoint(145, 0));
  EXPECT_FALSE(volume.dragging());
  using Call = RecordingDialog::TrackbarCall;
  // The press alone reports nothing. The move sends code 4, and the release sends code 8 with the
  // same position.
  EXPECT_EQ(dialog_.trackbarCalls,
            (std::vector<Call>{{"IDC_SLIDER1_VOLUME", 4, 50}, {"IDC_SLIDER1_VOLUME", 8, 50}}));
}

// Like the player's main window, which refreshes its status (and the
// position trackbar) while it paints: setting an unchanged position must not
// ask for another paint, or the window repaints without end.
TEST_F(SkinWidgetsTest, TrackbarSetWhilePaintingSettles) {
  class StatusInPaint : public RecordingDialog {
   public:
    int paints = 0;

   protected:
    void paintEvent(QPaintEvent* event) override {
      ++paints;
      // Sets the same value in each paint. The first call changes it from 100 to 40 and may cause
      // one more paint; the later ones change nothing.
      SetTrackbarPos("IDC_SLIDER1_VOLUME", 40);
      CSkinDialog::paintEvent(event);
    }
  } dialog;
  dialog.SetSkinPath(dir_.filePath("a.ini"));
  dialog.OnInitDialog();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Gives the paints caused by showing the window time to finish, so the count taken next is a
  // stable base for the longer wait.
  QTest::qWait(100);
  const int settled = dialog.paints;
  QTest::qWait(300);
  EXPECT_EQ(dialog.paints, settled);
  EXPECT_EQ(dialog.GetTrackbarPos("IDC_SLIDER1_VOLUME"), 40);
}

TEST_F(SkinWidgetsTest, KeyboardNeverMovesATrackbar) {
  ShowLoaded("a.ini");
  Slider(1).setValue(40);
  // A standard Qt slider steps on these keys, so the skin's trackbar has to refuse them itself.
  QTest::keyClick(&Slider(1), Qt::Key_Right);
  QTest::keyClick(&Slider(1), Qt::Key_PageUp);
  EXPECT_EQ(Slider(1).value(), 40);
}

TEST_F(SkinWidgetsTest, TextProgressAndHoverNotificationsCarryTheControlName) {
  ShowLoaded("a.ini");
  QTest::mouseClick(dialog_.texts()[0].get(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(dialog_.clickedTexts, std::vector<QString>{"ID_SONG_NAME"});
  QTest::mouseClick(dialog_.progressBars()[0].get(), Qt::LeftButton, {}, QPoint(25, 5));
  EXPECT_EQ(dialog_.progress, std::vector<QString>{"PROGRESS"});
  // The bar is 100 pixels wide, so a click at x 25 is 25 percent.
  EXPECT_EQ(dialog_.progressBars()[0]->percent(), 25);

  QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(Button(0).mapToGlobal(QPoint(3, 3))),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Button(0), &move);
  QMouseEvent bodyMove(QEvent::MouseMove, QPointF(300, 5),
                       QPointF(dialog_.mapToGlobal(QPoint(300, 5))), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog_, &bodyMove);
  // Over the body of the window the name is empty, which tells the receiver that the mouse has
  // left the controls.
  EXPECT_EQ(dialog_.hovered, (std::vector<QString>{"ID_PLAYBACK_PLAY", ""}));
}

TEST_F(SkinWidgetsTest, PressingTheBodyDragsTheWindow) {
  ShowLoaded("a.ini");
  const QPoint start = dialog_.pos();
  const QPoint grab(300, 5);  // no control there
  QTest::mousePress(&dialog_, Qt::LeftButton, {}, grab);
  // The global position moves by the same 20 and 15 as the local one, so the result is right
  // whichever of the two the window uses.
  QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(20, 15)),
                   QPointF(dialog_.mapToGlobal(grab) + QPoint(20, 15)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog_, &move);
  QTest::mouseRelease(&dialog_, Qt::LeftButton, {}, grab + QPoint(20, 15));
  // The offscreen platform has no system move; the window follows by hand.
  EXPECT_EQ(dialog_.pos(), start + QPoint(20, 15));
}

TEST_F(SkinWidgetsTest, BrokenImagesAndMissingMaskGiveAUsableRectangularWindow) {
  QFile garbage(dir_.filePath("garbage.bmp"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("BM\x10\x00garbage");
  garbage.close();
  WriteIni("broken.ini",
           "[BACKGROUND]\nMain=main.png\nMask=missing.png\nOver=garbage.bmp\nSelected=\n"
           "[BUTTON]\n1=ID_PLAYBACK_PLAY,10,10,20,20,Play,N\n"
           "[TRACKBARINFO]\n1=IDC_SLIDER1_VOLUME,nothumb.png,,10,80,100,10,H,10,x\n");
  // The good skin comes first so that its mask, size and images would show if the broken one
  // failed to replace them.
  Load("a.ini");
  Load("broken.ini");
  EXPECT_EQ(dialog_.size(), QSize(340, 130));  // from Main
  EXPECT_TRUE(dialog_.mask().isEmpty());
  // A mask that can't be loaded is not a region failure: the window falls back to the size of Main
  // and stays rectangular.
  EXPECT_EQ(dialog_.regionFailures, 0);
  ASSERT_EQ(dialog_.buttons().size(), 1u);
  EXPECT_TRUE(Button(0).overImage.isNull());
  EXPECT_FALSE(Button(0).mainImage.isNull());
  EXPECT_TRUE(Slider(0).thumbImage.isNull());
  dialog_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  // Without an image there is no thumb to press, so the click jumps to 50 of 100 pixels instead of
  // starting a drag.
  QTest::mouseClick(&Slider(0), Qt::LeftButton, {}, QPoint(50, 5));  // no thumb: a track click
  EXPECT_EQ(Slider(0).value(), 50);
  // Paints the whole window, with the null images still in place.
  EXPECT_FALSE(dialog_.grab().isNull());
}

TEST_F(SkinWidgetsTest, AllWhiteMaskIsReportedAndLeavesTheWindowRectangular) {
  Save("white.png", Filled({50, 40}, Qt::white));
  WriteIni("white.ini", "[BACKGROUND]\nMain=main.png\nMask=white.png\n");
  // Gives the window a shape first, which the failed mask has to clear.
  Load("a.ini");
  Load("white.ini");
  EXPECT_EQ(dialog_.regionFailures, 1);
  // The size still comes from the mask image, although its region could not be used.
  EXPECT_EQ(dialog_.size(), QSize(50, 40));
  EXPECT_TRUE(dialog_.mask().isEmpty());
}

// Skin files come from anywhere: damaged copies of a real skin must load
// without crashing, whatever they hold.
TEST_F(SkinWidgetsTest, DamagedSkinFilesLoadWithoutCrashing) {
  const QDir shipped(QStringLiteral(SOLVANTA_SOURCE_DIR "/resources/skin"));
  for (const QString& name : shipped.entryList({"classic1*.png"})) {
    ASSERT_TRUE(QFile::copy(shipped.filePath(name), dir_.filePath(name)));
  }
  QFile original(shipped.filePath("classic1.ini"));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray text = original.readAll();
  // A fixed seed repeats the same damage in every run, so a failure can be reproduced.
  std::mt19937 random(9);
  // Mostly characters that mean something in the format, so an edit tends to break the structure
  // and not just a name.
  const QByteArray alphabet = ",=[]\n-9 0HT\"./x";
  for (int round = 0; round < 120; ++round) {
    QByteArray damaged = text;
    const int edits = 1 + static_cast<int>(random() % 12);
    // Truncating can leave nothing, and the modulo below would then divide by zero.
    for (int e = 0; e < edits && !damaged.isEmpty(); ++e) {
      const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(damaged.size()));
      switch (random() % 4) {
        case 0: damaged[at] = alphabet[static_cast<qsizetype>(random() % alphabet.size())]; break;
        case 1: damaged.remove(at, static_cast<qsizetype>(random() % 40)); break;
        // Up to 399 digits in one place, far more than an int or a token can hold.
        case 2: damaged.insert(at, QByteArray(static_cast<qsizetype>(random() % 400), '7')); break;
        default: damaged.truncate(at); break;
      }
    }
    WriteIni("damaged.ini", damaged);
    const SkinFile parsed = ReadSkinFile(dir_.filePath("damaged.ini"));
    // Checked in every round, as parsing is quick; the controls are built in rounds 0, 30, 60 and
    // 90.
    for (const SkinTextEntry& entry : parsed.texts) EXPECT_LE(entry.face.size(), kMaxFaceNameChars);
    if (round % 30 != 0) continue;  // building the controls is the slow part
    Load("damaged.ini");
    for (const auto& button : dialog_.buttons()) {
      // However wild the numbers, a control ends up inside the window or has no area at all.
      EXPECT_TRUE(QRect(QPoint(0, 0), dialog_.size()).contains(button->geometry()) ||
                  button->geometry().isEmpty());
    }
  }
}

TEST_F(SkinWidgetsTest, ControlsAreClippedToTheWindow) {
  WriteIni("far.ini",
           "[BACKGROUND]\nMain=main.png\nMask=mask.png\nOver=over.png\n"
           "[BUTTON]\n1=HUGE,10,10,30000,30000,Huge,N\n2=AWAY,5000,5000,10,10,Away,N\n");
  Load("far.ini");
  ASSERT_EQ(dialog_.buttons().size(), 2u);
  // The window is 320 by 120, so from (10, 10) there is room for 310 by 110.
  EXPECT_EQ(Button(0).geometry(), QRect(10, 10, 310, 110));
  // The image is cut to the clipped size, not to the one in the file.
  EXPECT_EQ(Button(0).overImage.size(), QSize(310, 110));
  // A control wholly outside still takes its place in the list, so the indexes of the others don't
  // shift.
  EXPECT_TRUE(Button(1).geometry().isEmpty());
  EXPECT_TRUE(Button(1).mainImage.isNull());
}

TEST_F(SkinWidgetsTest, InitialisationWithoutASkinFileKeepsThePlainWindow) {
  dialog_.SetSkinPath(dir_.filePath("absent.ini"));
  // A missing skin is no reason to refuse to start: initialisation succeeds with no controls and
  // no image.
  EXPECT_TRUE(dialog_.OnInitDialog());
  EXPECT_TRUE(dialog_.buttons().empty());
  EXPECT_TRUE(dialog_.mainImage().isNull());
}

class MarqueeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    wWidth_ = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('W'));
    ASSERT_GT(wWidth_, 0);
    // The field estimates a character at half the width of a W, so 10 of those hold 20. Measuring
    // the W of the current font keeps the tests independent of the installed fonts.
    field_.resize(10 * wWidth_, 20);  // room for 20 characters by the estimate
  }
  QApplication& app_ = testing::EnsureQtApp();
  int wWidth_ = 0;
  // Has no parent, so the fixture owns it, and it follows app_ because it needs the application.
  CMarqueeText field_{nullptr};
};

TEST_F(MarqueeTest, TextUpToVisibleCharsStandsStill) {
  field_.SetText(QString(20, QChar('a')));
  EXPECT_EQ(field_.visibleChars(), 20);
  EXPECT_FALSE(field_.scrolling());
  // One character more than fits is enough to start the scrolling.
  field_.SetText(QString(21, QChar('a')));
  EXPECT_TRUE(field_.scrolling());
}

TEST_F(MarqueeTest, ScrollsOneCharacterPerTickAndWrapsAfterTheEnd) {
  const QString text = "abcdefghijklmnopqrstu";  // 21 characters
  field_.SetText(text);
  EXPECT_EQ(MarqueeShownText(text, 0, 20), text);
  field_.OnTimer(3);  // not the scroll timer
  EXPECT_EQ(field_.scrollOffset(), 0);
  // The offset runs through 21 as well, one past the last character, where the text is gone and
  // the gap of three blanks leads; the tick after that returns to 0.
  for (int tick = 1; tick <= 21; ++tick) {
    field_.OnTimer(CMarqueeText::kScrollTimerId);
    EXPECT_EQ(field_.scrollOffset(), tick);
  }
  EXPECT_EQ(MarqueeShownText(text, 21, 20), "   " + text);
  // The text follows itself after the gap, so the field stays filled while the front scrolls out.
  EXPECT_EQ(MarqueeShownText(text, 5, 20), text.mid(5) + "   " + text);
  field_.OnTimer(CMarqueeText::kScrollTimerId);
  EXPECT_EQ(field_.scrollOffset(), 0);
  field_.SetText(text + "v");
  EXPECT_EQ(field_.scrollOffset(), 0);  // a new text starts from the front
}

TEST(HyperLinkItemTest, AttachesOnlyToAnExistingItem) {
  testing::EnsureQtApp();
  QWidget dialog;
  auto* label = new QWidget(&dialog);
  // The item is found by its object name, and its text is read from the "text" property, which a
  // plain QWidget lacks until it is set here.
  label->setObjectName("link");
  label->setProperty("text", "https://example.org/");
  CHyperLinkItem link;
  EXPECT_FALSE(link.Attach(&dialog, "missing"));
  EXPECT_TRUE(link.Attach(&dialog, "link"));
  EXPECT_EQ(link.ItemText(), "https://example.org/");
  link.Detach();
  // After detaching, the label still exists but the link no longer reads from it.
  EXPECT_EQ(link.ItemText(), "");
}

}  // namespace
}  // namespace solvanta
