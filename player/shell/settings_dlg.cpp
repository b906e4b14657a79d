/*
 * Shows the Settings dialog, checks what was typed and writes it into the caller's
 * SettingsDialogData. The constructor fills the edits from data_ and puts CSpinButtons beside the
 * whole-number ones. On OK, accept gathers the texts and passes them to ReadSettingsInput, which
 * either returns a warning or stores the values. A warning keeps the dialog open for another try.
 * kIntegerFields supplies the limits for both the arrows and the check.
 */
#include "player/shell/settings_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "player/shell/dialog_units.h"
#include "player/shell/player_settings.h"

namespace solvanta {
namespace {

// Edits keep at most this many characters, as the values are read.
constexpr int kMaxDigits = 9;

// The whole-number fields in the dialog's order, with the values they take:
// a rate or distance of 0 or less would stall or reverse the engine.
struct IntegerField {
  // Also the wording of the warning; both limits are allowed values.
  const char* name;
  int low;
  int high;
};
// The order must match values[] in ReadSettingsInput and both initial[] and edits_[0] to edits_[3]
// in the dialog, since all are paired by index.
constexpr IntegerField kIntegerFields[4] = {
    {"Skip forward", 1, 600}, {"Skip backward", 1, 600}, {"Fast forward", 1, 4}, {"Fast backward", 1, 4}};

// Two arrow buttons at an edit's right edge that step the whole number in
// it within a range, the edit showing the value.
class CSpinButtons : public QWidget {
 public:
  // The buddy needs its final geometry before this runs, and must share this widget's parent,
  // because its rectangle is reused in the parent's coordinates.
  CSpinButtons(QLineEdit& buddy, int low, int high, QWidget* parent)
      : QWidget(parent), buddy_(buddy), low_(low), high_(high) {
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
      button->setAutoRepeat(true);
      // Keeps the keyboard focus in the edit while the arrows are clicked.
      button->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
    // Sits over the edit's right end, which gives up that room.
    const QRect edit = buddy_.geometry();
    // Two thirds of the height, but at least 12 pixels: an edit 24 high gives 16, one 15 high
    // gives 12 instead of 10.
    const int width = std::max(edit.height() * 2 / 3, 12);
    buddy_.setGeometry(edit.adjusted(0, 0, -width, 0));
    // Uses the rectangle from before the edit shrank. QRect::right() is the last pixel inside,
    // hence the + 1: an edit at 100, 60 wide, ends at 159, so a 16 wide strip starts at 144 and
    // the edit keeps 100 to 143.
    setGeometry(edit.right() - width + 1, edit.top(), width, edit.height());
    up_->setGeometry(0, 0, width, edit.height() / 2);
    // The lower arrow takes the odd pixel: a height of 25 splits into 12 and 13.
    down_->setGeometry(0, edit.height() / 2, width, edit.height() - edit.height() / 2);
  }
  void StepBy(int delta) {
    // Clamped before the step as well as after, so a typed 900 with a top of 600 steps down to
    // 599, not to 600. An empty edit reads as 0 and starts from the low limit.
    const int value = std::clamp(ParseCInteger(buddy_.text().toLatin1()), low_, high_);
    buddy_.setText(QString::number(std::clamp(value + delta, low_, high_)));
  }

 private:
  QLineEdit& buddy_;
  int low_;
  int high_;
  QToolButton* up_;
  QToolButton* down_;
};

std::optional<QString> RangeWarning(const IntegerField& field, int value) {
  if (value >= field.low && value <= field.high) return std::nullopt;
  return QStringLiteral("Please input %1 between %2 to %3")
      .arg(QLatin1String(field.name))
      .arg(field.low)
      .arg(field.high);
}

}  // namespace

std::optional<QString> ReadSettingsInput(const SettingsDialogInput& input, SettingsDialogData& data) {
  // Nine digits always fit an int, and the cut also covers input that did not come through the
  // length-limited edits.
  auto integer = [](const QString& text) { return ParseCInteger(text.left(kMaxDigits).toLatin1()); };
  const int skipForward = integer(input.skipForward);
  const int skipBackward = integer(input.skipBackward);
  const int fastForward = integer(input.fastForward);
  const int fastBackward = integer(input.fastBackward);
  const auto slowForward = static_cast<float>(ParseCDecimal(input.slowForward.left(kMaxDigits).toLatin1()));
  const int values[4] = {skipForward, skipBackward, fastForward, fastBackward};
  for (int i = 0; i < 4; ++i) {
    // The first field out of range, in dialog order, decides the warning; the rest are not looked
    // at.
    if (auto warning = RangeWarning(kIntegerFields[i], values[i])) return warning;
  }
  // Written so that a text read as "nan" is refused too.
  if (!(slowForward >= 0.1f && slowForward <= 0.9f)) {
    return QStringLiteral("Please input Slowly forward between 0.1 to 0.9");
  }
  // Reached only when all five numbers passed, so data never holds a mix of old and new. autoStart
  // and slowBackward have no field here and keep the caller's values.
  data.skipForward = skipForward;
  data.skipBackward = skipBackward;
  data.fastForward = fastForward;
  data.fastBackward = fastBackward;
  data.slowForward = slowForward;
  data.fullScreenOnPlay = input.fullScreenOnPlay ? 1 : 0;
  return std::nullopt;
}

CSettingsDlg::CSettingsDlg(SettingsDialogData& values, QWidget* parent, Warn warn, Hook fileTypes)
    : QDialog(parent), data_(values), warn_(std::move(warn)), fileTypes_(std::move(fileTypes)) {
  if (!warn_) {
    warn_ = [](const QString& text) { QMessageBox::warning(nullptr, QStringLiteral("warning"), text); };
  }
  setWindowTitle(QStringLiteral("Settings"));
  const DialogUnits du(font());
  setFixedSize(du.Size(156, 161));

  // A face wider than the one the layout was drawn for still shows every
  // label whole: a label grows to its text, and the dialog with it.
  auto label = [&](const char* text, int x, int y, int w, int h) {
    auto* field = new QLabel(QString::fromLatin1(text), this);
    QRect area = du.Rect(x, y, w, h);
    area.setWidth(std::max(area.width(), field->sizeHint().width()));
    field->setGeometry(area);
  };
  auto edit = [&](int y) {
    auto* field = new QLineEdit(this);
    field->setMaxLength(kMaxDigits);
    field->setGeometry(du.Rect(73, y, 27, 12));
    return field;
  };
  label("Skip forward", 7, 7, 51, 11);
  edits_[0] = edit(3);
  label("sec", 106, 6, 12, 8);
  label("Skip backward", 7, 25, 60, 12);
  edits_[1] = edit(19);
  label("sec", 106, 22, 12, 8);
  label("Fast forward", 7, 40, 64, 12);
  edits_[2] = edit(35);
  label("X", 106, 40, 8, 8);
  label("Fast backward", 7, 56, 49, 8);
  edits_[3] = edit(51);
  label("X", 106, 55, 8, 8);
  label("Slowly forward", 7, 72, 58, 8);
  edits_[4] = edit(67);
  label("X", 106, 70, 8, 8);
  label("Note: 'X' stands for normal playback speed", 7, 88, 142, 9);

  fileTypesButton_ = new QPushButton(QStringLiteral("File associations"), this);
  fileTypesButton_->setGeometry(du.Rect(36, 103, 76, 12));
  // With auto-default off, Enter goes to OK even while this button has the focus; the same holds
  // for Cancel below.
  fileTypesButton_->setAutoDefault(false);
  connect(fileTypesButton_, &QPushButton::clicked, this, [this] {
    if (fileTypes_) fileTypes_();
  });
  fullScreen_ = new QCheckBox(QStringLiteral("Switch to fullscreen mode when play"), this);
  fullScreen_->setGeometry(du.Rect(7, 121, 142, 10));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setGeometry(du.Rect(7, 140, 50, 14));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &CSettingsDlg::accept);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setGeometry(du.Rect(84, 140, 50, 14));
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &CSettingsDlg::reject);

  fullScreen_->setChecked(data_.fullScreenOnPlay != 0);
  const int initial[4] = {data_.skipForward, data_.skipBackward, data_.fastForward, data_.fastBackward};
  for (int i = 0; i < 4; ++i) {
    edits_[i]->setText(QString::number(initial[i]));
    // Owned and deleted by the dialog as its parent. Must follow the edit's setGeometry, as the
    // arrows take their room from it. The slow rate gets none: StepBy works on whole numbers and
    // would read "0.5" as 0.
    new CSpinButtons(*edits_[i], kIntegerFields[i].low, kIntegerFields[i].high, this);
  }
  // Shown with three significant digits, and OK reads that text back: a rate of 0.12345 becomes
  // 0.123 even if left untouched.
  edits_[4]->setText(FormatRate(data_.slowForward));
  const QRect used = childrenRect();
  // Only ever grows the size set at the top, when a widened label reaches past it. right() and
  // bottom() are the last pixels inside, so 1 is added before the margin.
  setFixedSize(size().expandedTo(QSize(used.right() + 1 + du.X(7), used.bottom() + 1 + du.Y(7))));
}

void CSettingsDlg::accept() {
  const SettingsDialogInput input{edits_[0]->text(), edits_[1]->text(), edits_[2]->text(),
                                  edits_[3]->text(), edits_[4]->text(), fullScreen_->isChecked()};
  if (const auto warning = ReadSettingsInput(input, data_)) {
    warn_(*warning);
    // Returning without QDialog::accept leaves the dialog open with the typed texts in place.
    return;
  }
  QDialog::accept();
}

}  // namespace solvanta
