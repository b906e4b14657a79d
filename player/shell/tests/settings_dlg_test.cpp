/*
 * Checks that text typed into the settings dialog reaches the caller's SettingsDialogData only
 * when every field is in range, and that the about box and the dialog unit conversion give the
 * expected results. ReadSettingsInput is tested directly with a table of inputs, then the same
 * rules are checked through the dialog's buttons. Warnings, the file types button and the website
 * link go to callbacks passed to the constructors, so the tests can record them without opening
 * anything else.
 */
#include "player/shell/settings_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QLocale>

#include "player/shell/about_dlg.h"
#include "player/shell/dialog_units.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

class SettingsDlgTest : public ::testing::Test {
 protected:
  // Widgets and font metrics need a running application, so the fixture gets it before any test
  // body starts.
  QApplication& app_ = testing::EnsureQtApp();
};

TEST_F(SettingsDlgTest, OpensWithTheValuesItWasGiven) {
  SettingsDialogData defaults;
  CSettingsDlg dialog(defaults, nullptr, [](const QString&) {});
  EXPECT_EQ(dialog.windowTitle(), "Settings");
  EXPECT_EQ(dialog.skipForwardEdit()->text(), "20");
  EXPECT_EQ(dialog.skipBackwardEdit()->text(), "10");
  EXPECT_EQ(dialog.fastForwardEdit()->text(), "2");
  EXPECT_EQ(dialog.fastBackwardEdit()->text(), "2");
  EXPECT_EQ(dialog.slowForwardEdit()->text(), "0.5");
  EXPECT_FALSE(dialog.fullScreenBox()->isChecked());

  // Values that differ from the defaults show that the edits are filled from the data and not from
  // fixed texts.
  SettingsDialogData other;
  other.skipForward = 600;
  other.slowForward = 0.25f;
  other.fullScreenOnPlay = 1;
  CSettingsDlg second(other, nullptr, [](const QString&) {});
  EXPECT_EQ(second.skipForwardEdit()->text(), "600");
  EXPECT_EQ(second.slowForwardEdit()->text(), "0.25");
  EXPECT_TRUE(second.fullScreenBox()->isChecked());
}

// One row of the validation table. The input holds raw text as a user would type it, and the first
// member only names the row in failure messages.
struct InputCase {
  const char* what;
  SettingsDialogInput input;
  const char* warning;  // nullptr: accepted
};

TEST_F(SettingsDlgTest, ValidationTable) {
  const SettingsDialogInput good{"20", "10", "2", "2", "0.5", false};
  // Copies the good input and changes one field, so a warning can only come from that field.
  auto with = [&](auto change) {
    SettingsDialogInput input = good;
    change(input);
    return input;
  };
  // The rows pin down the edges: both bounds are accepted, and a number is read from the start of
  // the text with the rest ignored, so "  3x" counts as 3. NaN needs its own row because every
  // ordered comparison with it is false, so a test for "too small or too large" alone would let it
  // through. The huge number must be refused, not wrapped into the range.
  const InputCase cases[] = {
      {"defaults", good, nullptr},
      {"slow 0.1 and 0.9 are the bounds", with([](auto& i) { i.slowForward = "0.1"; }), nullptr},
      {"slow 0.9", with([](auto& i) { i.slowForward = "0.9"; }), nullptr},
      {"slow 0.05", with([](auto& i) { i.slowForward = "0.05"; }), "Please input Slowly forward between 0.1 to 0.9"},
      {"slow 0.95", with([](auto& i) { i.slowForward = "0.95"; }), "Please input Slowly forward between 0.1 to 0.9"},
      {"slow not a number", with([](auto& i) { i.slowForward = "abc"; }),
       "Please input Slowly forward between 0.1 to 0.9"},
      {"slow nan", with([](auto& i) { i.slowForward = "nan"; }), "Please input Slowly forward between 0.1 to 0.9"},
      {"skip 600", with([](auto& i) { i.skipForward = "600"; }), nullptr},
      {"skip 1000", with([](auto& i) { i.skipForward = "1000"; }), "Please input Skip forward between 1 to 600"},
      {"skip back 0", with([](auto& i) { i.skipBackward = "0"; }), "Please input Skip backward between 1 to 600"},
      {"fast abc", with([](auto& i) { i.fastForward = "abc"; }), "Please input Fast forward between 1 to 4"},
      {"fast -2", with([](auto& i) { i.fastForward = "-2"; }), "Please input Fast forward between 1 to 4"},
      {"fast back 5", with([](auto& i) { i.fastBackward = "5"; }), "Please input Fast backward between 1 to 4"},
      {"huge number", with([](auto& i) { i.skipForward = "99999999999999"; }),
       "Please input Skip forward between 1 to 600"},
      {"leading blanks and trailing text", with([](auto& i) { i.fastForward = "  3x"; }), nullptr},
  };
  for (const InputCase& c : cases) {
    SettingsDialogData data;
    // 77 is neither the default nor a value in the table, so it shows whether the field was
    // written.
    data.skipForward = 77;
    // An empty result means the input was accepted; otherwise it holds the warning to show.
    const auto warning = ReadSettingsInput(c.input, data);
    if (c.warning == nullptr) {
      EXPECT_FALSE(warning.has_value()) << c.what << ": " << warning.value_or("").toStdString();
      EXPECT_NE(data.skipForward, 77) << c.what;
    } else {
      EXPECT_EQ(warning.value_or(""), c.warning) << c.what;
      EXPECT_EQ(data.skipForward, 77) << c.what;  // nothing taken from a refused input
    }
  }
}

TEST_F(SettingsDlgTest, DecimalsIgnoreTheLocale) {
  // The default locale is global to the process, so it is put back at the end. The checks in
  // between are EXPECTs, which do not leave the test early and skip that step.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // a decimal comma
  SettingsDialogData data;
  data.slowForward = 0.75f;
  CSettingsDlg dialog(data, nullptr, [](const QString&) {});
  // Formatting by the German locale would give "0,75".
  EXPECT_EQ(dialog.slowForwardEdit()->text(), "0.75");
  const SettingsDialogInput input{"20", "10", "2", "2", "0.123456", false};
  EXPECT_FALSE(ReadSettingsInput(input, data).has_value());
  // All six decimals survive reading.
  EXPECT_FLOAT_EQ(data.slowForward, 0.123456f);
  QLocale::setDefault(saved);
}

TEST_F(SettingsDlgTest, OkWithABadValueWarnsAndStaysOpenThenAcceptsTheFix) {
  // The dialog writes its result into this object, so it is declared first and outlives the
  // dialog.
  SettingsDialogData data;
  QStringList warnings;
  CSettingsDlg dialog(data, nullptr, [&](const QString& text) { warnings << text; });
  dialog.show();
  // Only this field is bad. The valid rate and check box set with it must wait as well, and they
  // arrive together with the corrected value after the second click.
  dialog.fastForwardEdit()->setText("0");
  dialog.slowForwardEdit()->setText("0.3");
  dialog.fullScreenBox()->setChecked(true);
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(warnings, QStringList({"Please input Fast forward between 1 to 4"}));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.fastForwardEdit()->text(), "0");  // the user's text stays
  EXPECT_EQ(data.fastForward, 2);
  dialog.fastForwardEdit()->setText("4");
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  // Still the one warning from the first click.
  EXPECT_EQ(warnings.size(), 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(data.fastForward, 4);
  EXPECT_FLOAT_EQ(data.slowForward, 0.3f);
  EXPECT_EQ(data.fullScreenOnPlay, 1);
}

TEST_F(SettingsDlgTest, CancelLeavesTheValues) {
  SettingsDialogData data;
  CSettingsDlg dialog(data, nullptr, [](const QString&) {});
  dialog.show();
  dialog.skipForwardEdit()->setText("30");
  QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(data.skipForward, 20);
}

TEST_F(SettingsDlgTest, SpinArrowsStepWithinTheRangeAndFileTypesRunsItsHook) {
  SettingsDialogData data;
  data.fastForward = 4;
  int fileTypes = 0;
  CSettingsDlg dialog(data, nullptr, [](const QString&) {}, [&] { ++fileTypes; });
  dialog.show();
  const QList<QToolButton*> arrows = dialog.findChildren<QToolButton*>();
  // The rate edit has no arrows.
  ASSERT_EQ(arrows.size(), 8);  // up and down for each of the four whole-number edits
  QToolButton* fastUp = nullptr;
  QToolButton* fastDown = nullptr;
  for (QToolButton* arrow : arrows) {
    const QRect area = arrow->parentWidget()->geometry();
    // The arrows are told apart by position: a pair belongs to the edit whose top edge its parent
    // widget shares.
    if (area.top() != dialog.fastForwardEdit()->geometry().top()) continue;
    // QRect::right() is the last column inside the rectangle, so one more is the first column
    // beside the edit.
    EXPECT_EQ(area.left(), dialog.fastForwardEdit()->geometry().right() + 1);  // at the edit's right edge
    (arrow->arrowType() == Qt::UpArrow ? fastUp : fastDown) = arrow;
  }
  ASSERT_NE(fastUp, nullptr);
  ASSERT_NE(fastDown, nullptr);
  QTest::mouseClick(fastUp, Qt::LeftButton);
  // The value was already at the upper limit of 4, so the up arrow leaves it there.
  EXPECT_EQ(dialog.fastForwardEdit()->text(), "4");
  QTest::mouseClick(fastDown, Qt::LeftButton);
  EXPECT_EQ(dialog.fastForwardEdit()->text(), "3");
  dialog.fastForwardEdit()->setText("abc");
  QTest::mouseClick(fastDown, Qt::LeftButton);
  // Text that is not a number ends up at the lower limit of 1 after a step down.
  EXPECT_EQ(dialog.fastForwardEdit()->text(), "1");
  QTest::mouseClick(dialog.fileTypesButton(), Qt::LeftButton);
  EXPECT_EQ(fileTypes, 1);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SettingsDlgTest, EveryLabelShowsWholeInAWideFace) {
  const QFont saved = QApplication::font();
  QFont wide(QStringLiteral("DejaVu Sans"));
  wide.setPixelSize(17);
  wide.setLetterSpacing(QFont::PercentageSpacing, 130);
  // The wide font has to be in force while the dialog is built, since the test is about the sizes
  // chosen then. It is reset right afterwards so that later tests are not affected.
  QApplication::setFont(wide);
  SettingsDialogData data;
  CSettingsDlg dialog(data, nullptr, [](const QString&) {});
  QApplication::setFont(saved);
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  // A fixed count keeps the loop below from passing on an empty list.
  ASSERT_EQ(labels.size(), 11);
  for (const QLabel* label : labels) {
    // A label narrower than its size hint would cut off its text.
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_TRUE(dialog.rect().contains(label->geometry())) << label->text().toStdString();
  }
}

TEST_F(SettingsDlgTest, AboutBoxLinkGoesToTheUrlHandler) {
  QList<QUrl> opened;
  // Angle brackets count as markup in rich text, so this query shows that the handler gets the URL
  // unchanged.
  const QUrl site(QStringLiteral("https://www.example.com/a?b=<c>"));
  CAboutDlg about(site, [&](const QUrl& url) {
    opened << url;
    return true;
  });
  EXPECT_EQ(about.windowTitle(), "About Solvanta+");
  QStringList texts;
  for (const QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Solvanta+  Version 3.3"));
  EXPECT_TRUE(texts.contains("Website:"));
  // The signal is emitted directly, so the test does not depend on where the link text is drawn.
  emit about.link()->linkActivated(about.link()->text());
  EXPECT_EQ(opened, QList<QUrl>({site}));
  about.show();
  QTest::mouseClick(about.okButton(), Qt::LeftButton);
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, DialogUnitsFollowTheFont) {
  const DialogUnits du(6, 13);  // a typical 8-point face
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height,
  // rounded to the nearest pixel with halves up: 7 * 6 / 4 = 10.5 gives 11, 140 * 13 / 8 = 227.5
  // gives 228, and 14 * 13 / 8 = 22.75 gives 23.
  EXPECT_EQ(du.Rect(7, 140, 50, 14), QRect(11, 228, 75, 23));
  EXPECT_EQ(du.X(156), 234);
  EXPECT_EQ(du.Y(161), 262);
  QFont small = app_.font();
  small.setPixelSize(10);
  QFont large = small;
  large.setPixelSize(20);
  const DialogUnits a(small);
  const DialogUnits b(large);
  EXPECT_GT(a.baseWidth(), 0);
  // Exact sizes depend on the installed fonts, so only the order is compared.
  EXPECT_GT(b.X(100), a.X(100));
  EXPECT_GT(b.Y(100), a.Y(100));
}

}  // namespace
}  // namespace solvanta
