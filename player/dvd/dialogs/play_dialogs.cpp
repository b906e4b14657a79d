/*
 * Asks for a chapter, a title with chapter, or a time, and tests the typed numbers against limits
 * the caller passes in. The free Check functions hold the rules and return the reason for a
 * refusal, or an empty string when the numbers fit; each dialog's Check() passes them its own
 * values. Those values come from the boxes until Capture() has stored an answer, and from that
 * stored answer afterwards. The Ask functions run a dialog modally and read the result while it
 * still exists.
 */
#include "player/dvd/dialogs/play_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "player/shell/dialog_units.h"

namespace solvanta {
namespace {

// A number edit with its up-down arrows; the typed text is read as the
// dialogs read numbers (LeadingNumber), not through the box's own clamping.
QSpinBox* NumberEdit(QWidget* parent, int low, int high, int value, QRect geometry) {
  auto* box = new QSpinBox(parent);
  // The range has to come before the value: a new QSpinBox allows only 0 to 99 and clamps what it
  // is given, so chapter 150 would turn into 99.
  box->setRange(low, high);
  box->setValue(value);
  box->setAlignment(Qt::AlignRight);
  box->setGeometry(geometry);
  return box;
}

int Read(const QSpinBox* box) { return LeadingNumber(box->cleanText()); }

}  // namespace

QString CheckChapter(int chapter, int chapters) {
  if (chapters < 1) return QStringLiteral("This title has no chapters.");
  if (chapter < 1 || chapter > chapters)
    return QStringLiteral("Chapter must be between 1 and %1.").arg(chapters);
  return {};
}

QString CheckTitleAndChapter(int title, int chapter, int titles, const std::function<int(int)>& chaptersOf) {
  if (titles < 1) return QStringLiteral("This disc has no titles.");
  // The title is tested first, so `chaptersOf` is only asked about a title from 1 to `titles`.
  // Without a function the count is taken as 0, which CheckChapter reports as a title with no
  // chapters.
  if (title < 1 || title > titles) return QStringLiteral("Title must be between 1 and %1.").arg(titles);
  return CheckChapter(chapter, chaptersOf ? chaptersOf(title) : 0);
}

QString CheckTime(int hours, int minutes, int seconds, int titleSeconds) {
  if (hours < 0 || hours > 99) return QStringLiteral("Hours must be between 0 and 99.");
  if (minutes < 0 || minutes > 59) return QStringLiteral("Minutes must be between 0 and 59.");
  if (seconds < 0 || seconds > 59) return QStringLiteral("Seconds must be between 0 and 59.");
  // The limits above keep this at 359999 or less, well within an int.
  const int at = hours * 3600 + minutes * 60 + seconds;
  // The end itself is refused: in a title of 3725 seconds 1:02:04 passes, while 1:02:05 gives 3725
  // and brings up "01:02:05". A length of 0 or less skips the test.
  if (titleSeconds > 0 && at >= titleSeconds) {
    return QStringLiteral("The title is only %1:%2:%3 long.")
        .arg(titleSeconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(titleSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(titleSeconds % 60, 2, 10, QLatin1Char('0'));
  }
  return {};
}

CPlayChapterDlg::CPlayChapterDlg(int chapter, int chapters, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Play Chapter"), 140, 30, true, parent), chapters_(chapters) {
  const DialogUnits& du = units();
  (new QLabel(QStringLiteral("Chapter:"), this))->setGeometry(du.Rect(7, 10, 40, 9));
  chapter_ = NumberEdit(this, 1, 999, chapter, du.Rect(50, 7, 50, 14));
}

// Once Capture() has stored the chapter, later changes to the box no longer alter the answer.
int CPlayChapterDlg::chapter() const { return accepted_ ? *accepted_ : Read(chapter_); }
QString CPlayChapterDlg::Check() const { return CheckChapter(chapter(), chapters_); }

CPlayChapterInTitleDlg::CPlayChapterInTitleDlg(int title, int chapter, int titles,
                                               std::function<int(int)> chaptersOf, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Play Chapter In Title"), 140, 48, true, parent),
      titles_(titles),
      chaptersOf_(std::move(chaptersOf)) {
  const DialogUnits& du = units();
  (new QLabel(QStringLiteral("Title:"), this))->setGeometry(du.Rect(7, 10, 40, 9));
  title_ = NumberEdit(this, 1, 99, title, du.Rect(50, 7, 50, 14));
  (new QLabel(QStringLiteral("Chapter:"), this))->setGeometry(du.Rect(7, 28, 40, 9));
  chapter_ = NumberEdit(this, 1, 999, chapter, du.Rect(50, 25, 50, 14));
}

// Title and chapter are captured as one pair, so after Capture() both getters answer from the same
// moment.
int CPlayChapterInTitleDlg::title() const { return accepted_ ? accepted_->first : Read(title_); }
int CPlayChapterInTitleDlg::chapter() const { return accepted_ ? accepted_->second : Read(chapter_); }
QString CPlayChapterInTitleDlg::Check() const {
  return CheckTitleAndChapter(title(), chapter(), titles_, chaptersOf_);
}

CPlayAtTimeDlg::CPlayAtTimeDlg(DvdTimeCode current, int titleSeconds, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Play at Specified Time"), 160, 30, true, parent),
      current_(current),
      titleSeconds_(titleSeconds) {
  const DialogUnits& du = units();
  hours_ = NumberEdit(this, 0, 99, current.hours, du.Rect(7, 7, 32, 14));
  minutes_ = NumberEdit(this, 0, 60, current.minutes, du.Rect(42, 7, 32, 14));
  seconds_ = NumberEdit(this, 0, 60, current.seconds, du.Rect(77, 7, 32, 14));
  (new QLabel(QStringLiteral("HH:MM:SS"), this))->setGeometry(du.Rect(115, 10, 40, 9));
}

DvdTimeCode CPlayAtTimeDlg::time() const {
  if (accepted_) return *accepted_;
  // Frames have no box; they pass through from the time the dialog was opened with, and CheckTime
  // does not look at them.
  return {Read(hours_), Read(minutes_), Read(seconds_), current_.frames};
}

QString CPlayAtTimeDlg::Check() const {
  const DvdTimeCode t = time();
  return CheckTime(t.hours, t.minutes, t.seconds, titleSeconds_);
}

std::optional<int> AskChapter(QWidget* parent, int chapter, int chapters) {
  CPlayChapterDlg dialog(chapter, chapters, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chapter();
}

std::optional<std::pair<int, int>> AskTitleAndChapter(QWidget* parent, int title, int chapter, int titles,
                                                      std::function<int(int)> chaptersOf) {
  CPlayChapterInTitleDlg dialog(title, chapter, titles, std::move(chaptersOf), parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return std::pair{dialog.title(), dialog.chapter()};
}

std::optional<DvdTimeCode> AskTime(QWidget* parent, DvdTimeCode current, int titleSeconds) {
  CPlayAtTimeDlg dialog(current, titleSeconds, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.time();
}

}  // namespace solvanta
