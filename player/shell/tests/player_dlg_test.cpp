/*
 * Runs the player dialog against a settings file in a temporary folder and the skins of the source
 * tree, then checks what clicks, keys and commands leave behind. Start builds and shows the dialog
 * with a recorder in place of the open command, so that command only lands in a list. Commands are
 * posted rather than run at once, so a test calls ProcessPosted before it looks at their results.
 * Whatever the dialog has to find at start, such as a stored skin, goes into the store before
 * Start is called.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "player/shell/player_dlg.h"
#include "player/skin/skin_control_table.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// The shipped skins are found as the program finds them: in skin/ under the
// program's folder, here the source tree's resources folder.
const QString kProgramDir = QStringLiteral(SOLVANTA_SOURCE_DIR "/resources/");

class PlayerDlgTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test works with a store that
  // has no folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    store_ = std::make_unique<CSettingsStore>(dir_.filePath("settings.ini"));
  }
  // The recorder is added before OnInitDialog because initialisation can already post the open
  // command. Showing the window and waiting for its exposure brings the first paint, which fills
  // the status texts. The exposure check has to be an EXPECT, since an ASSERT cannot be used in a
  // function that returns a value.
  CPlayerDlg& Start() {
    dialog_ = std::make_unique<CPlayerDlg>(*store_, kProgramDir);
    dialog_->dispatcher().Add(kCmdOpen, [this](int c) { commands_.push_back(c); });
    dialog_->OnInitDialog();
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    return *dialog_;
  }
  // Returns null when the loaded skin has no control of that name, so callers assert on the result
  // before using it. The dialog keeps ownership of the button.
  const CSkinButton* Button(const QString& name) const {
    for (const auto& b : dialog_->buttons()) {
      if (b->controlName == name) return b.get();
    }
    return nullptr;
  }
  // Posted commands, and what they post in turn.
  void ProcessPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
  }

  // Member order matters. The application must exist before the dialog, and since members are
  // destroyed in reverse, the dialog goes before the store it was given by reference, and the
  // store before its folder is removed.
  QApplication& app_ = testing::EnsureQtApp();
  QTemporaryDir dir_;
  std::unique_ptr<CSettingsStore> store_;
  std::unique_ptr<CPlayerDlg> dialog_;
  std::vector<int> commands_;
};

TEST_F(PlayerDlgTest, FirstStartUsesTheClassicSkinAndSetsUpTheFace) {
  CPlayerDlg& dlg = Start();
  EXPECT_EQ(dlg.settings.currentSkin, kProgramDir + "skin/classic1.ini");
  // The fallback of 0 differs from the expected 1, so an entry that was never written fails here.
  EXPECT_EQ(store_->ReadInt("bFirst", 0), 1);
  EXPECT_EQ(dlg.windowTitle(), "Solvanta");
  ASSERT_FALSE(dlg.buttons().empty());
  for (const char* name : {"ID_PLAYBACK_PLAY", "ID_PLAYBACK_PAUSE", "ID_PLAYBACK_STOP",
                           "ID_PLAYBACK_NEXTCHAPTER", "ID_PLAYBACK_PREVIOUSCHAPTER",
                           "ID_JUMP_BACKWARD", "ID_JUMP_FORWARD"}) {
    const CSkinButton* button = Button(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
  }
  const CSkinButton* open = Button("ID_FILE_SELECTDISC");
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->isEnabled());
  EXPECT_EQ(dlg.GetTrackbarPos("IDC_SLIDER1_VOLUME"), 100);
  for (const auto& slider : dlg.trackbars()) {
    // The playback position runs to 600 steps; the other sliders run to 100.
    const int expected = slider->controlName == "IDC_SLIDER1_PLAYBACK_POSITION" ? 600 : 100;
    EXPECT_EQ(slider->maximum(), expected);
  }
  // The first paint refreshes the status: nothing is open.
  for (const auto& text : dlg.texts()) {
    const QString& name = text->controlName;
    const char* expected = name == "ID_PLAYBACK_STATUS" ? "NO FILE"
                           : name == "ID_PLAYBACK_TIME" ? "TIME: 00:00:00 / 00:00:00"
                                                        : "";
    EXPECT_EQ(text->text(), expected) << name.toStdString();
  }
  EXPECT_TRUE(commands_.empty());  // nothing named, so no Open
}

TEST_F(PlayerDlgTest, ButtonClickPostsItsCommandNumber) {
  CPlayerDlg& dlg = Start();
  std::vector<int> exits;
  // A later Add replaces the handler for its number, so the click is recorded here and no settings
  // dialog can open and block the test.
  dlg.dispatcher().Add(kCmdSettings, [&](int c) { exits.push_back(c); });
  const CSkinButton* open = Button("ID_FILE_SELECTDISC");
  const CSkinButton* setup = Button("ID_SETUP");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(setup, nullptr);
  // The lookup hands out const pointers while QTest needs a mutable widget, hence the cast. The
  // point lies just inside the top left corner of the button.
  QTest::mouseClick(const_cast<CSkinButton*>(open), Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseClick(const_cast<CSkinButton*>(setup), Qt::LeftButton, {}, QPoint(3, 3));
  ProcessPosted();
  EXPECT_EQ(commands_, std::vector<int>{40018});
  EXPECT_EQ(exits, std::vector<int>{40080});
}

TEST_F(PlayerDlgTest, KeyKTogglesTheSmallSkinAndBack) {
  CPlayerDlg& dlg = Start();
  const QSize classicSize = dlg.size();
  const size_t classicButtons = dlg.buttons().size();
  QTest::keyClick(&dlg, Qt::Key_K, Qt::NoModifier);
  ProcessPosted();
  EXPECT_EQ(dlg.settings.currentSkin, kProgramDir + "skin/small.ini");
  EXPECT_TRUE(dlg.smallSkin());
  EXPECT_NE(dlg.size(), classicSize);
  // The volume is still 100 although the switch gave the dialog a different set of controls.
  EXPECT_EQ(dlg.GetTrackbarPos("IDC_SLIDER1_VOLUME"), 100);
  EXPECT_EQ(dlg.trackbars().size(), 2u);
  QTest::keyClick(&dlg, Qt::Key_K, Qt::NoModifier);
  ProcessPosted();
  EXPECT_EQ(dlg.settings.currentSkin, kProgramDir + "skin/classic1.ini");
  EXPECT_FALSE(dlg.smallSkin());
  EXPECT_EQ(dlg.size(), classicSize);
  EXPECT_EQ(dlg.buttons().size(), classicButtons);
  // Controls left over from an earlier skin would still be children of the dialog and make this
  // count larger than the four lists together. Child windows such as menus are not skin controls
  // and are left out.
  const QList<QWidget*> children = dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(std::count_if(children.begin(), children.end(), [](QWidget* w) { return !w->isWindow(); }),
            static_cast<qsizetype>(dlg.buttons().size() + dlg.texts().size() + dlg.trackbars().size() +
                                   dlg.progressBars().size()));
}

TEST_F(PlayerDlgTest, LoadSkinMenuListsTheSkinsBesideTheProgram) {
  CPlayerDlg& dlg = Start();
  const auto menu = dlg.BuildOpenMenu();
  QMenu* skins = nullptr;
  QStringList top;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    top << action->text();
    // Load Skin is recognised by being the entry that carries a submenu.
    if (action->menu() != nullptr) skins = action->menu();
  }
  EXPECT_EQ(top, QStringList({"Open Media Files", "Open Location", "Open Playlist", "Settings",
                              "Load Skin", "Homepage", "Help", "&About", "E&xit"}));
  ASSERT_NE(skins, nullptr);
  QStringList names;
  for (QAction* action : skins->actions()) {
    if (!action->isSeparator()) names << action->text();
  }
  // The order in which the skin files are found is not part of the check, so the names are sorted
  // first.
  names.sort();
  EXPECT_EQ(names, QStringList({"classic1", "small"}));
  ASSERT_EQ(dlg.skinList.size(), 2u);

  const auto small = std::find(dlg.skinList.begin(), dlg.skinList.end(), kProgramDir + "skin/small.ini");
  ASSERT_NE(small, dlg.skinList.end());
  // A skin's command number is the first number plus its position in skinList: the skin at
  // position 1 is kCmdLoadSkinFirst + 1. The position is looked up because the list order is not
  // fixed.
  dlg.PostCommand(kCmdLoadSkinFirst + static_cast<int>(small - dlg.skinList.begin()));
  ProcessPosted();
  EXPECT_EQ(dlg.settings.currentSkin, kProgramDir + "skin/small.ini");
  // From a small skin chosen in the menu, k goes back to the classic skin.
  dlg.PostCommand(kCmdToggleSmallSkin);
  ProcessPosted();
  EXPECT_EQ(dlg.settings.currentSkin, kProgramDir + "skin/classic1.ini");
  dlg.PostCommand(kCmdLoadSkinFirst + 11);  // no such entry
  ProcessPosted();
  EXPECT_EQ(dlg.settings.currentSkin, kProgramDir + "skin/classic1.ini");
}

TEST_F(PlayerDlgTest, HandOffReplacesThePlaylistAndAsksToOpen) {
  CPlayerDlg& dlg = Start();
  dlg.playlist.Replace(QStringList({"/old/1.mpg", "/old/2.mpg"}));
  // Starting from index 1 makes the reset to 0 visible after the hand-off.
  dlg.playlist.setPlaylistIndex(1);
  dlg.OnOpenAtom("/new/clip.mpg");
  EXPECT_EQ(dlg.playlist.entries(), QStringList({"/new/clip.mpg"}));
  EXPECT_EQ(dlg.playlist.playlistIndex(), 0);
  EXPECT_EQ(dlg.pendingFile, "/new/clip.mpg");
  dlg.OnOpenAtom(QString());  // a launch without a path only asks to open
  EXPECT_EQ(dlg.playlist.entries(), QStringList({"/new/clip.mpg"}));
  ProcessPosted();
  // Both hand-offs queued an open command, the one without a path included.
  EXPECT_EQ(commands_, (std::vector<int>{40018, 40018}));
}

TEST_F(PlayerDlgTest, PendingFileAtStartPostsOpen) {
  // Start cannot be used here, because pendingFile has to be set after construction and before
  // OnInitDialog, which looks at it.
  dialog_ = std::make_unique<CPlayerDlg>(*store_, kProgramDir);
  dialog_->dispatcher().Add(kCmdOpen, [this](int c) { commands_.push_back(c); });
  dialog_->pendingFile = "/x/y.mpg";
  dialog_->OnInitDialog();
  ProcessPosted();
  EXPECT_EQ(commands_, std::vector<int>{40018});
}

TEST_F(PlayerDlgTest, EscapeKeepsTheWindowAndExitClosesIt) {
  CPlayerDlg& dlg = Start();
  // A plain QDialog closes on Escape, so the dialog has to handle this key itself.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  ProcessPosted();
  EXPECT_TRUE(dlg.isVisible());
  dlg.PostCommand(kCmdExit);
  ProcessPosted();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 1);
}

TEST_F(PlayerDlgTest, TrackbarsAndShutDownStoreVolumeAndSkin) {
  CPlayerDlg& dlg = Start();
  const CSkinSlider* volume = nullptr;
  const CSkinSlider* position = nullptr;
  for (const auto& s : dlg.trackbars()) {
    if (s->controlName == "IDC_SLIDER1_VOLUME") volume = s.get();
    if (s->controlName == "IDC_SLIDER1_PLAYBACK_POSITION") position = s.get();
  }
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(position, nullptr);
  // Far from the thumb (at 100): a track click.
  QTest::mouseClick(const_cast<CSkinSlider*>(volume), Qt::LeftButton, {},
                    QPoint(volume->width() / 4, volume->height() / 2));
  // A click at a quarter of the width on a scale up to 100 gives 25.
  EXPECT_EQ(dlg.settings.volume, 25);
  QTest::mouseClick(const_cast<CSkinSlider*>(position), Qt::LeftButton, {},
                    QPoint(position->width() / 2, position->height() / 2));
  // Half the width would be 300 of 600, yet the slider stays at 0.
  EXPECT_EQ(dlg.GetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION"), 0);  // nothing open to seek

  // Switching the skin first shows that Shutdown stores the skin in use at the end, and that the
  // volume of 25 outlives the switch.
  QTest::keyClick(&dlg, Qt::Key_K, Qt::NoModifier);
  ProcessPosted();
  dlg.Shutdown();
  EXPECT_EQ(store_->ReadInt("Volume", -1), 25);
  EXPECT_EQ(store_->ReadString("mCurrentSkin", ""), kProgramDir + "skin/small.ini");
  EXPECT_TRUE(dlg.playlist.isEmpty());
}

TEST_F(PlayerDlgTest, ButtonsWithoutATooltipGetTheWindowsText) {
  QFile ini(dir_.filePath("plain.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The sixth field is the tooltip. It is empty for the first and third buttons and filled for the
  // second, which covers a text from the command table, one from the skin, and none at all.
  ini.write("[BUTTON]\n1=ID_PLAYBACK_PLAY,0,0,10,10,,N\n2=ID_PLAYBACK_STOP,20,0,10,10,Halt,N\n"
            "3=ID_SETUP,40,0,10,10,,N\n");
  // Closing writes out the buffered text; without it the dialog could read an incomplete skin.
  ini.close();
  store_->WriteString("mCurrentSkin", ini.fileName());
  CPlayerDlg& dlg = Start();
  ASSERT_EQ(dlg.buttons().size(), 3u);
  EXPECT_EQ(dlg.buttons()[0]->toolTip(), "Play");
  EXPECT_EQ(dlg.buttons()[1]->toolTip(), "Halt");  // the skin's own text stays
  EXPECT_EQ(dlg.buttons()[2]->toolTip(), "");
}

TEST_F(PlayerDlgTest, StoredSkinThatIsMissingLeavesAPlainWindowAndIsKept) {
  store_->WriteString("mCurrentSkin", dir_.filePath("gone/skin.ini"));
  CPlayerDlg& dlg = Start();
  // There is no fallback to the classic skin here: that one is for a store with no skin entry, not
  // for an entry whose file cannot be found.
  EXPECT_TRUE(dlg.buttons().empty());
  dlg.Shutdown();
  EXPECT_EQ(store_->ReadString("mCurrentSkin", ""), dir_.filePath("gone/skin.ini"));
}

}  // namespace
}  // namespace solvanta
