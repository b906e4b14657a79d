/*
 * Opens the chapter, title and time dialogs, types into their fields, presses a button and checks
 * whether the dialog closes and what it returns. The limits are passed to each dialog's
 * constructor, so no disc or navigator is needed. A refused entry leaves the dialog open, and
 * tables of cases cover the values on both sides of each limit.
 */
#include "player/dvd/dialogs/play_dialogs.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <map>

#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// Writes to the line edit inside the spin box. Calling setValue would take only a number, so
// entries such as "7x", "abc" or an empty field could not be tried.
void Type(QSpinBox* box, const QString& text) { box->findChild<QLineEdit*>()->setText(text); }

// Presses OK on a shown dialog; true when it closed with OK.
bool PressOk(CDvdDialogFrame& dialog) {
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
}

class PlayDialogs : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureQtApp(); }
};

TEST_F(PlayDialogs, ChapterIsCheckedAgainstTheTitle) {
  struct Case {
    const char* typed;
    bool accepted;
    int chapter;
  };
  // The number is read from the leading digits: "7x" gives 7, while "" and "abc" give 0. The
  // twelve nines are cut to nine digits, which fits an int. A refused number is still returned by
  // chapter(), as with 13 in a title of 12.
  const Case cases[] = {
      {"1", true, 1},   {"12", true, 12}, {"7x", true, 7}, {"0", false, 0},
      {"13", false, 13}, {"", false, 0},  {"abc", false, 0}, {"999999999999", false, 999999999},
  };
  for (const Case& c : cases) {
    CPlayChapterDlg dialog(3, 12);
    dialog.show();
    EXPECT_EQ(dialog.chapterEdit()->cleanText(), "3");
    Type(dialog.chapterEdit(), QString::fromLatin1(c.typed));
    EXPECT_EQ(PressOk(dialog), c.accepted) << c.typed;
    EXPECT_EQ(dialog.chapter(), c.chapter) << c.typed;
    EXPECT_EQ(dialog.refusal().isEmpty(), c.accepted) << c.typed;
    if (!c.accepted) {
      EXPECT_TRUE(dialog.isVisible()) << c.typed;
    }
  }
}

TEST_F(PlayDialogs, TitleAndChapterAreCheckedAgainstTheDisc) {
  // Title 3 is within the disc's three titles but has no chapters, so even chapter 1 is refused
  // there. A title outside the map also counts 0 chapters.
  const std::map<int, int> chapters = {{1, 5}, {2, 4}, {3, 0}};
  auto chaptersOf = [&](int title) {
    const auto it = chapters.find(title);
    return it == chapters.end() ? 0 : it->second;
  };
  struct Case {
    const char *title, *chapter;
    bool accepted;
  };
  const Case cases[] = {
      {"2", "3", true},  {"1", "5", true},  {"2", "5", false}, {"4", "1", false},
      {"0", "1", false}, {"3", "1", false}, {"1", "0", false}, {"", "1", false},
  };
  for (const Case& c : cases) {
    CPlayChapterInTitleDlg dialog(1, 1, 3, chaptersOf);
    dialog.show();
    Type(dialog.titleEdit(), QString::fromLatin1(c.title));
    Type(dialog.chapterEdit(), QString::fromLatin1(c.chapter));
    EXPECT_EQ(PressOk(dialog), c.accepted) << c.title << "/" << c.chapter;
    if (c.accepted) {
      EXPECT_EQ(dialog.title(), QString::fromLatin1(c.title).toInt());
      EXPECT_EQ(dialog.chapter(), QString::fromLatin1(c.chapter).toInt());
    }
  }
}

TEST_F(PlayDialogs, TimeOpensOnTheCurrentTimeAndKeepsTheFrames) {
  CPlayAtTimeDlg dialog({1, 2, 3, 4}, 2 * 3600, nullptr);
  dialog.show();
  EXPECT_EQ(dialog.hoursEdit()->cleanText(), "1");
  EXPECT_EQ(dialog.minutesEdit()->cleanText(), "2");
  EXPECT_EQ(dialog.secondsEdit()->cleanText(), "3");
  Type(dialog.minutesEdit(), QStringLiteral("40"));
  ASSERT_TRUE(PressOk(dialog));
  // Frames have no field to type in, so the 4 must be carried over from the opening time.
  EXPECT_EQ(dialog.time(), (DvdTimeCode{1, 40, 3, 4}));
}

TEST_F(PlayDialogs, TimeFieldsAndTitleLength) {
  struct Case {
    const char *h, *m, *s;
    int titleSeconds;
    bool accepted;
  };
  // The time must be less than the title's length: 0:1:40 is 100 s and fails against 100, while
  // 0:1:39 passes. A length of 0 sets no limit, so 5:0:0 passes, yet 60 minutes or 60 seconds is
  // refused even then.
  const Case cases[] = {
      {"0", "0", "0", 100, true},  {"0", "59", "59", 3600, true}, {"0", "60", "0", 0, false},
      {"0", "0", "60", 0, false},  {"0", "1", "40", 100, false},  {"0", "1", "39", 100, true},
      {"5", "0", "0", 0, true},    {"1", "0", "0", 3600, false},
  };
  for (const Case& c : cases) {
    CPlayAtTimeDlg dialog({0, 0, 0, 0}, c.titleSeconds, nullptr);
    dialog.show();
    Type(dialog.hoursEdit(), QString::fromLatin1(c.h));
    Type(dialog.minutesEdit(), QString::fromLatin1(c.m));
    Type(dialog.secondsEdit(), QString::fromLatin1(c.s));
    EXPECT_EQ(PressOk(dialog), c.accepted) << c.h << ":" << c.m << ":" << c.s << " of " << c.titleSeconds;
  }
}

TEST_F(PlayDialogs, CancelGivesNothing) {
  CPlayChapterDlg dialog(2, 9);
  dialog.show();
  QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace solvanta
