/*
 * Lays out the common parts of a DVD dialog from the height its own controls need, and runs OK
 * through two virtual steps: Check() may refuse with a text, then Capture() keeps the values
 * before the dialog closes. LeadingNumber() turns edit text into a number.
 */
#include "player/dvd/dialogs/dialog_frame.h"

#include <QLabel>
#include <QPushButton>

#include "player/shell/dialog_units.h"

namespace solvanta {

CDvdDialogFrame::CDvdDialogFrame(const QString& title, int width, int contentHeight, bool validates,
                                 QWidget* parent)
    : QDialog(parent), units_(std::make_shared<DialogUnits>(font())) {
  setWindowTitle(title);
  const DialogUnits& du = *units_;
  const int refusalHeight = validates ? 18 : 0;
  const int height = contentHeight + refusalHeight + 21;
  setFixedSize(du.Size(width, height));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  // Buttons are 14 units high in a strip of 21, which leaves a margin of 7 below them.
  ok_->setGeometry(du.Rect(width - 112, height - 21, 50, 14));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  // Otherwise Cancel would become the default button while it has the focus, and Enter would press
  // it.
  cancel_->setAutoDefault(false);
  cancel_->setGeometry(du.Rect(width - 57, height - 21, 50, 14));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  refusal_ = new QLabel(this);
  refusal_->setWordWrap(true);
  refusal_->setGeometry(du.Rect(7, contentHeight, width - 14, refusalHeight));
  refusal_->setVisible(validates);
}

const DialogUnits& CDvdDialogFrame::units() const { return *units_; }

QString CDvdDialogFrame::refusal() const { return refusal_->text(); }

void CDvdDialogFrame::accept() {
  const QString why = Check();
  // Set even when empty, so an earlier refusal disappears.
  refusal_->setText(why);
  if (!why.isEmpty()) return;
  Capture();
  QDialog::accept();
}

int LeadingNumber(const QString& text) {
  long long value = 0;
  // Nine digits give at most 999999999, which fits an int. "12a5" gives 12; a leading space or
  // sign gives 0.
  for (const QChar c : text.left(9)) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    value = value * 10 + (c.unicode() - '0');
  }
  return static_cast<int>(value);
}

}  // namespace solvanta
