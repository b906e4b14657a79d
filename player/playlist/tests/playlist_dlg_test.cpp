/*
 * Drives the playlist dialog through its buttons and list, over a real PlaylistModel with a
 * recording host in place of a player. The fixture answers the dialog's prompts from its own
 * members, so a test sets the answer, clicks, and then checks the rows, the model, the host's
 * records and the collected messages. Files that playlists refer to are created in a temporary
 * folder.
 */
#include "player/playlist/playlist_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "player/playlist/playlist_model.h"
#include "player/playlist/tests/recording_playlist_host.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

using FakeHost = RecordingPlaylistHost;

class PlaylistDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    PlaylistPrompts prompts;
    // The lambdas read the members when the dialog asks, not when they are installed, so a test
    // can change an answer between clicks.
    prompts.chooseMediaFiles = [this](QWidget*) { return mediaFiles_; };
    prompts.choosePlaylistToOpen = [this](QWidget*) { return playlistPath_; };
    prompts.choosePlaylistToSave = [this](QWidget*) { return playlistPath_; };
    prompts.chooseFolder = [this](QWidget*) { return folder_; };
    prompts.askLocation = [this](QWidget*) { return location_; };
    prompts.showMessage = [this](QWidget*, const QString& text) { messages_.append(text); };
    dlg_.SetPrompts(prompts);
    dlg_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg_));
  }

  QString Path(const QString& relative) const { return dir_.filePath(relative); }
  void Touch(const QString& relative) {
    QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
    QFile f(Path(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The paths of `names`, made as files in the test folder.
  QStringList Files(std::initializer_list<const char*> names) {
    // Reading a playlist drops local files that do not exist, so tests that load one need these on
    // disk.
    QStringList paths;
    for (const char* name : names) {
      Touch(QString::fromUtf8(name));
      paths.append(Path(QString::fromUtf8(name)));
    }
    return paths;
  }
  QStringList Rows() const {
    QStringList rows;
    const QAbstractItemModel* m = dlg_.list()->model();
    for (int r = 0; r < m->rowCount(); ++r) rows.append(m->index(r, 0).data().toString());
    return rows;
  }
  void Select(std::initializer_list<int> rows) {
    QItemSelectionModel* selection = dlg_.list()->selectionModel();
    selection->clearSelection();
    for (int row : rows) {
      // The Select flag adds to the selection instead of replacing it, so the rows build up after
      // the clearing above.
      selection->select(dlg_.list()->model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  void Click(CPlaylistDlg::ControlId id) {
    QAbstractButton* b = dlg_.button(id);
    ASSERT_NE(b, nullptr) << id;
    // click() runs the connected slots before it returns, so the effects can be checked on the
    // next line.
    b->click();
  }

  // The order of these members matters: widgets need the application first, and the model and the
  // dialog are each built on the member before. Destruction runs in reverse, so the dialog goes
  // before the model it refers to.
  QApplication& app_ = testing::EnsureQtApp();
  QTemporaryDir dir_;
  FakeHost host_;
  PlaylistModel model_{host_};
  CPlaylistDlg dlg_{model_};
  QStringList mediaFiles_;
  QString playlistPath_;
  QString folder_;
  std::optional<QString> location_;
  QStringList messages_;
};

TEST_F(PlaylistDlgTest, RemoveTakesRowsTwoAndFourOfFive) {
  const QStringList five = {"/m/1.mpg", "/m/2.mpg", "/m/3.mpg", "/m/4.mpg", "/m/5.mpg"};
  model_.Replace(five);
  model_.setPlaylistIndex(3);
  // Rows count from 0, so these are the second and fourth. Removing row 1 and then row 3 without
  // allowing for the shift would take /m/5.mpg instead of /m/4.mpg.
  Select({1, 3});
  Click(CPlaylistDlg::kRemove);
  EXPECT_EQ(Rows(), (QStringList{"/m/1.mpg", "/m/3.mpg", "/m/5.mpg"}));
  EXPECT_EQ(model_.entries(), Rows());
  EXPECT_EQ(model_.playlistIndex(), 0);
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(PlaylistDlgTest, RemoveAndDoubleClickWithoutSelectionAsk) {
  model_.Replace({"/m/1.mpg", "/m/2.mpg"});
  dlg_.list()->selectionModel()->clearSelection();
  Click(CPlaylistDlg::kRemove);
  dlg_.OnListDoubleClick();
  // One message for each of the two actions.
  EXPECT_EQ(messages_, (QStringList{"Please select items!", "Please select items!"}));
  EXPECT_EQ(model_.count(), 2);
  EXPECT_TRUE(host_.opened.isEmpty());
}

TEST_F(PlaylistDlgTest, DoubleClickPlaysTheRowClicked) {
  model_.Replace({"/m/1.mpg", "/m/2.mpg", "/m/3.mpg"});
  // visualRect() gives viewport coordinates, so the mouse events below go to the viewport and not
  // to the table itself.
  const QRect row = dlg_.list()->visualRect(model_.index(2));
  // As the window system delivers it: a click, then the double click.
  QTest::mouseClick(dlg_.list()->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(dlg_.list()->viewport(), Qt::LeftButton, {}, row.center());
  // A single entry shows that the first click only selected the row and did not play it.
  EXPECT_EQ(host_.opened, QStringList{"/m/3.mpg"});
  EXPECT_EQ(model_.playlistIndex(), 2);
  EXPECT_TRUE(dlg_.isVisible());
}

TEST_F(PlaylistDlgTest, DoubleClickOnSeveralRowsPlaysTheFirst) {
  model_.Replace({"/m/1.mpg", "/m/2.mpg", "/m/3.mpg", "/m/4.mpg"});
  // Selected out of order on purpose: the lowest row, 1, must win, not the one selected first.
  Select({3, 1, 2});
  dlg_.OnListDoubleClick();
  EXPECT_EQ(host_.opened, QStringList{"/m/2.mpg"});
  EXPECT_EQ(model_.playlistIndex(), 1);
}

TEST_F(PlaylistDlgTest, PlayStartsTheFirstSelectedOrEntryZeroAndHides) {
  model_.Replace({"/m/1.mpg", "/m/2.mpg", "/m/3.mpg"});
  // An index other than 0 shows that Play without a selection starts at entry 0 and not at the
  // current one.
  model_.setPlaylistIndex(2);
  dlg_.list()->selectionModel()->clearSelection();
  Click(CPlaylistDlg::kPlay);
  EXPECT_EQ(host_.opened, QStringList{"/m/1.mpg"});
  EXPECT_EQ(model_.playlistIndex(), 0);
  EXPECT_FALSE(dlg_.isVisible());

  // Play has hidden the dialog, so it is shown again for the second round. The host's record keeps
  // growing, hence last() below.
  dlg_.show();
  Select({2, 1});
  Click(CPlaylistDlg::kPlay);
  EXPECT_EQ(host_.opened.last(), "/m/2.mpg");
  EXPECT_EQ(model_.playlistIndex(), 1);
}

TEST_F(PlaylistDlgTest, SearchFilesAddsTheMediaFilesBreadthFirstAndNothingElse) {
  Touch("tree/SONG.MP3");
  Touch("tree/notes.txt");
  Touch("tree/noextension");
  Touch("tree/two.dots.mpg.txt");
  Touch("tree/sub/clip.avi");
  Touch("tree/sub/deeper/picture.JPEG");
  model_.Replace({"/m/kept.mpg"});
  folder_ = Path("tree");
  Click(CPlaylistDlg::kSearchFiles);
  // Each folder of the tree holds one media file, so the breadth-first order is fully determined
  // and can be compared exactly. The row that was there before stays in front.
  EXPECT_EQ(Rows(), (QStringList{"/m/kept.mpg", Path("tree/SONG.MP3"), Path("tree/sub/clip.avi"),
                                 Path("tree/sub/deeper/picture.JPEG")}));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(PlaylistDlgTest, SearchFilesOnAMissingFolderOrAFileSaysSoAndAddsNothing) {
  Touch("file.mpg");
  for (const QString& folder : {Path("nowhere"), Path("file.mpg")}) {
    folder_ = folder;
    Click(CPlaylistDlg::kSearchFiles);
  }
  // One message per folder, in the order tried; the messages name the path with a slash added.
  EXPECT_EQ(messages_, (QStringList{Path("nowhere") + "/ occurs error!",
                                    Path("file.mpg") + "/ is not a right directory"}));
  EXPECT_EQ(model_.count(), 0);
}

TEST_F(PlaylistDlgTest, SaveThenLoadGivesTheSameRows) {
  // Covers a subfolder, a name with a space, and a URL, which is kept although no file stands
  // behind it.
  const QStringList rows = Files({"a.mpg", "sub/b c.avi"}) + QStringList{"http://radio.example/live"};
  model_.Replace(rows);
  playlistPath_ = Path("saved.m3u");
  Click(CPlaylistDlg::kSaveList);
  Click(CPlaylistDlg::kClearAll);
  ASSERT_EQ(model_.count(), 0);

  Click(CPlaylistDlg::kLoadList);
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(host_.closes, 1);  // loading a list closes the open media
  // An empty list also shows that neither the save nor the load had a note about entries left out.
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

TEST_F(PlaylistDlgTest, LoadListThatFailsKeepsTheRowsAndTheMedia) {
  model_.Replace({"/m/1.mpg"});
  playlistPath_ = Path("missing.m3u");
  Click(CPlaylistDlg::kLoadList);
  EXPECT_EQ(Rows(), QStringList{"/m/1.mpg"});
  EXPECT_EQ(host_.closes, 0);
  EXPECT_EQ(messages_, QStringList{Path("missing.m3u") + " was not found."});
}

TEST_F(PlaylistDlgTest, AddListAndAddFilesAppend) {
  const QStringList listed = Files({"one.mpg", "two.mpg"});
  ASSERT_TRUE(WriteM3uFile(Path("list.m3u"), listed).ok);
  model_.Replace({"/m/first.mpg"});
  playlistPath_ = Path("list.m3u");
  Click(CPlaylistDlg::kAddList);
  // Out of alphabetical order, to show that the chooser's order is kept. These files do not exist,
  // and Add Files takes them all the same.
  mediaFiles_ = {"/m/z.mpg", "/m/a.mpg"};
  Click(CPlaylistDlg::kAddFiles);
  EXPECT_EQ(Rows(), QStringList{"/m/first.mpg"} + listed + mediaFiles_);
  EXPECT_EQ(host_.closes, 0);
}

TEST_F(PlaylistDlgTest, AddLocationAppendsWhatWasTypedAndNothingOnCancelOrBlank) {
  for (const std::optional<QString>& typed :
       {std::optional<QString>(), std::optional<QString>("  "), std::optional<QString>("http://h/a.mp3")}) {
    location_ = typed;
    Click(CPlaylistDlg::kAddLocation);
  }
  EXPECT_EQ(Rows(), QStringList{"http://h/a.mp3"});
}

TEST_F(PlaylistDlgTest, ClearAllEmptiesTheListWhileTheClipPlaysOn) {
  model_.Replace({"/m/1.mpg", "/m/2.mpg"});
  model_.setPlaylistIndex(1);
  Click(CPlaylistDlg::kClearAll);
  // The list and the index are reset, while the close count stays 0 because clearing does not
  // touch the open media.
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(model_.playlistIndex(), 0);
  EXPECT_EQ(host_.closes, 0);
}

TEST_F(PlaylistDlgTest, TheListFollowsTheModelSoASelectionNeverOutlivesItsRows) {
  model_.Replace({"/m/1.mpg", "/m/2.mpg", "/m/3.mpg"});
  Select({2});
  // The list is replaced behind the dialog's back, as Open does.
  model_.Replace({"/m/new.mpg"});
  EXPECT_EQ(Rows(), QStringList{"/m/new.mpg"});
  // Had the selection of row 2 survived, it would point past the end of a list that now has one
  // row; the dialog asks for a selection instead.
  dlg_.OnListDoubleClick();
  EXPECT_TRUE(host_.opened.isEmpty());
  EXPECT_EQ(messages_, QStringList{"Please select items!"});
}

TEST_F(PlaylistDlgTest, RandomizeBoxAndModelFollowEachOther) {
  auto* box = dlg_.button(CPlaylistDlg::kRandomize);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isChecked());
  // Tests both directions: the click must reach the model, and the change made in the model must
  // come back to the box.
  box->click();
  EXPECT_TRUE(model_.randomPlay());
  model_.setRandomPlay(false);
  EXPECT_FALSE(box->isChecked());
}

}  // namespace
}  // namespace solvanta
