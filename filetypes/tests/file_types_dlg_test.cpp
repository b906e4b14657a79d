/*
 * Drives the file associations dialog with simulated mouse clicks and checks what reaches the fake
 * desktop, the store file in a temporary directory and the list of reports. The fixture keeps the
 * associations, the first-run flag and the desktop across dialogs, so a test that opens a second
 * dialog sees what the first one left behind. Controls are found by number: 1 accepts, 2 cancels
 * and 1099 asks for the help page. The last test leaves the dialog out and checks the
 * settings-backed flag alone.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "filetypes/file_types_dlg.h"
#include "filetypes/tests/fake_desktop.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// Keeps the flag in memory, so a test can choose a first run before opening the dialog and see
// afterwards whether the dialog marked it done.
class CFirstRunFlag : public IFirstRunFlag {
 public:
  bool first = false;
  bool IsFirstRun() const override { return first; }
  void MarkFirstRunDone() override { first = false; }
};

// Receives the URLs the dialog hands to the desktop's opener.
class CUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // Qt calls this by name through the meta-object, so it has to stay a slot taking one QUrl.
  void Open(const QUrl& url) { urls.append(url); }
};

class FileTypesDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The space, dollar sign, quotes and %1 would expose wrong quoting or a stray QString::arg
    // substitution. The directory is not created here, so the help page starts out missing.
    program_ = dir_.filePath("my $dir %1 \"x\"/solvanta");
    // Gives one type a previous owner, so that unchecking it later has something to restore.
    desktop_.defaults["audio/mpeg"] = "other.desktop";
  }
  // On "dialog = Open()" the new dialog is built and shown before the old one is destroyed.
  std::unique_ptr<CFileTypesDlg> Open() {
    auto dialog = std::make_unique<CFileTypesDlg>(associations_, flag_, program_);
    dialog->SetReporter([this](const QString& text) { reports_.append(text); });
    dialog->show();
    return dialog;
  }
  // A missing file and an empty one both give an empty array; a test that needs the difference
  // must ask whether the file exists.
  QByteArray StoreBytes() const {
    QFile file(dir_.filePath("file-types.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Comes first because members are initialised in declaration order and widgets need a
  // QApplication.
  QApplication& app_ = testing::EnsureQtApp();
  QTemporaryDir dir_;
  QString program_;
  testing::CFakeDesktop desktop_;
  // Has to stay below dir_ and desktop_, which its initialiser uses.
  CFileTypeAssociations associations_{dir_.filePath("file-types.json"), desktop_};
  CFirstRunFlag flag_;
  QStringList reports_;
};

TEST_F(FileTypesDlgTest, BoxesSitInTheirGroupsWithTheirIds) {
  const auto dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), "File associations");
  // The counts add up to the 32 ids from 1067 to 1098. Video's 14 are 1067 to 1079 plus 1098,
  // which sits apart from its group's run and is therefore checked separately below.
  const struct {
    const char* group;
    int count;
    int firstId;
  } groups[] = {{"Video", 14, 1067}, {"Audio", 13, 1080}, {"Image", 5, 1093}};
  for (const auto& g : groups) {
    QGroupBox* box = nullptr;
    for (QGroupBox* candidate : dialog->findChildren<QGroupBox*>()) {
      if (candidate->title() == g.group) box = candidate;
    }
    ASSERT_NE(box, nullptr) << g.group;
    const auto checks = box->findChildren<QCheckBox*>();
    EXPECT_EQ(checks.size(), g.count) << g.group;
    EXPECT_EQ(checks.first()->objectName(), QString::number(g.firstId)) << g.group;
  }
  EXPECT_EQ(dialog->CheckBox(1098)->text(), ".ogm");
  EXPECT_EQ(dialog->CheckBox(1098)->parentWidget()->property("title").toString(), "Video");
  EXPECT_EQ(dialog->CheckBox(1080)->text(), ".mp3");
  EXPECT_EQ(dialog->Button(1099)->text(), "Detail");
}

TEST_F(FileTypesDlgTest, FirstRunChecksEveryBoxAndIsMarkedDoneEvenWhenCancelled) {
  flag_.first = true;
  auto dialog = Open();
  for (int id = 1067; id <= 1098; ++id) EXPECT_TRUE(dialog->CheckBox(id)->isChecked()) << id;
  // The flag is cleared by opening the dialog, before a button is pressed.
  EXPECT_FALSE(flag_.first);
  QTest::mouseClick(dialog->Button(2), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(QFile::exists(dir_.filePath("file-types.json")));
  EXPECT_EQ(desktop_.writes, 0);

  dialog = Open();
  EXPECT_FALSE(dialog->CheckBox(1067)->isChecked()) << "the check-all happens once";
}

TEST_F(FileTypesDlgTest, OkTakesCheckedTypesAndGivesUncheckedOnesBack) {
  auto dialog = Open();
  EXPECT_FALSE(dialog->CheckBox(1080)->isChecked());
  dialog->CheckBox(1080)->setChecked(true);
  dialog->CheckBox(1098)->setChecked(true);
  QTest::mouseClick(dialog->Button(1), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(desktop_.defaults["audio/mpeg"], "solvanta.desktop");
  EXPECT_EQ(desktop_.defaults["video/x-ogm+ogg"], "solvanta.desktop");

  dialog = Open();
  EXPECT_TRUE(dialog->CheckBox(1080)->isChecked());
  EXPECT_TRUE(dialog->CheckBox(1098)->isChecked());
  EXPECT_FALSE(dialog->CheckBox(1083)->isChecked());
  // Only one of the two taken types is given back, which shows that the other keeps its
  // association.
  dialog->CheckBox(1080)->setChecked(false);
  QTest::mouseClick(dialog->Button(1), Qt::LeftButton);
  EXPECT_EQ(desktop_.defaults["audio/mpeg"], "other.desktop");
  EXPECT_EQ(desktop_.defaults["video/x-ogm+ogg"], "solvanta.desktop");
  EXPECT_TRUE(reports_.isEmpty()) << reports_.join("\n").toStdString();
}

TEST_F(FileTypesDlgTest, CancelWritesNothing) {
  auto dialog = Open();
  dialog->CheckBox(1080)->setChecked(true);
  QTest::mouseClick(dialog->Button(1), Qt::LeftButton);
  // Accepting once first gives the store and the defaults real content that a faulty cancel could
  // damage.
  const QByteArray store = StoreBytes();
  const auto defaults = desktop_.defaults;
  const int writes = desktop_.writes;

  dialog = Open();
  // Toggling leaves pending changes in both directions: 1080 goes off and the other boxes go on.
  for (int id = 1067; id <= 1098; ++id) dialog->CheckBox(id)->toggle();
  QTest::mouseClick(dialog->Button(2), Qt::LeftButton);
  EXPECT_EQ(StoreBytes(), store);
  EXPECT_EQ(desktop_.defaults, defaults);
  EXPECT_EQ(desktop_.writes, writes);
}

TEST_F(FileTypesDlgTest, RefusedWritesAreReportedAndTheDialogCloses) {
  desktop_.refuseWrites = true;
  auto dialog = Open();
  dialog->CheckBox(1080)->setChecked(true);
  QTest::mouseClick(dialog->Button(1), Qt::LeftButton);
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_TRUE(reports_[0].contains("audio/mpeg")) << reports_[0].toStdString();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(FileTypesDlgTest, DetailHandsTheHelpPageBesideTheProgramToTheUrlOpener) {
  CUrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  auto dialog = Open();
  QTest::mouseClick(dialog->Button(1099), Qt::LeftButton);
  EXPECT_TRUE(catcher.urls.isEmpty());
  ASSERT_EQ(reports_.size(), 1) << "a missing page is reported";

  const QString page = dir_.filePath("my $dir %1 \"x\"/help/supportmediatype.htm");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(page).absolutePath()));
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QTest::mouseClick(dialog->Button(1099), Qt::LeftButton);
  // The handler is registered for the whole process, while catcher lives only as long as this
  // test.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), page);
  EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
  EXPECT_EQ(reports_.size(), 1);
}

TEST(SetupFirstRunFlagTest, ReadsAndWritesBFirstInTheSetupGroup) {
  QTemporaryDir dir;
  QSettings settings(dir.filePath("Solvanta.conf"), QSettings::IniFormat);
  CSetupFirstRunFlag flag(settings);
  // A missing value counts as a first run; the 1 read back below means that it is over.
  EXPECT_TRUE(flag.IsFirstRun());
  flag.MarkFirstRunDone();
  EXPECT_FALSE(flag.IsFirstRun());
  // QSettings objects on the same file share their data within a process, so the write is visible
  // without a sync.
  QSettings reread(dir.filePath("Solvanta.conf"), QSettings::IniFormat);
  EXPECT_EQ(reread.value("Setup/bFirst").toInt(), 1);
}

}  // namespace
}  // namespace solvanta

#include "file_types_dlg_test.moc"
