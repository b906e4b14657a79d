/*
 * Checks the stream, angle and language parts of the DVD dialogs through their public accessors.
 * Most cases build a dialog straight from a stream list or angle count, change its widgets and
 * read the choice back; the others call the Ask functions with nothing to choose and look up
 * language names.
 */
#include "player/dvd/dialogs/stream_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// Widgets need an application object, so SetUp makes sure one exists before each test body builds
// a dialog.
class StreamDialogs : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureQtApp(); }
};

TEST_F(StreamDialogs, SubpictureShowsCurrentChoiceAndReturnsTheNewOne) {
  // The second member is the zero-based current stream, so 1 preselects French.
  const StreamList streams{{QStringLiteral("English"), QStringLiteral("French")}, 1};
  CSubpictureStreamDlg dialog(streams, false);
  EXPECT_EQ(dialog.windowTitle(), "Subpicture Stream");
  EXPECT_EQ(dialog.list()->count(), 2);
  EXPECT_EQ(dialog.list()->currentText(), "French");
  EXPECT_FALSE(dialog.showBox()->isChecked());
  EXPECT_EQ(dialog.showBox()->text(), "Show Subpicture");

  // Shown without a nested event loop, so the test itself can click OK.
  dialog.show();
  dialog.list()->setCurrentIndex(0);
  dialog.showBox()->setChecked(true);
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.stream(), 0);
  EXPECT_TRUE(dialog.showSubpicture());
}

TEST_F(StreamDialogs, AudioWithoutCurrentStreamSelectsNothing) {
  CAudioStreamDlg dialog({{QStringLiteral("German")}, -1});
  EXPECT_EQ(dialog.stream(), -1);
  // Index 3 lies outside a one-entry list and must read back as -1, like no current stream.
  CAudioStreamDlg out_of_range({{QStringLiteral("German")}, 3});
  EXPECT_EQ(out_of_range.stream(), -1);
}

TEST_F(StreamDialogs, AngleItemsAndResult) {
  // Angles count from 1 and list rows from 0: row 2 is angle 3.
  CAngleDlg dialog(3, 2);
  ASSERT_EQ(dialog.list()->count(), 3);
  EXPECT_EQ(dialog.list()->itemText(0), "Angle 1");
  EXPECT_EQ(dialog.list()->itemText(2), "Angle 3");
  EXPECT_EQ(dialog.angle(), 2);
  dialog.list()->setCurrentIndex(2);
  EXPECT_EQ(dialog.angle(), 3);
}

TEST_F(StreamDialogs, NothingToChooseOpensNoDialog) {
  // A dialog opened here would wait for a user: these must answer at once.
  EXPECT_FALSE(AskAngle(nullptr, 1, 1).has_value());
  EXPECT_FALSE(AskAngle(nullptr, 0, 0).has_value());
  EXPECT_FALSE(AskSubpictureStream(nullptr, {}, true).has_value());
  EXPECT_FALSE(AskAudioStream(nullptr, {}).has_value());
}

TEST_F(StreamDialogs, LanguageNames) {
  EXPECT_EQ(StreamLanguageName(1033), "English");
  EXPECT_EQ(StreamLanguageName(0), "Unknown");
}

}  // namespace
}  // namespace solvanta
