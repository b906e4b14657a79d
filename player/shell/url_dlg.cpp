/*
 * Builds a fixed-size dialog with one input line, OK and Cancel, and runs it modally for
 * AskForUrl. Accepting a blank line yields an empty string, whereas cancelling yields no value, so
 * callers must handle both.
 */
#include "player/shell/url_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "player/shell/dialog_units.h"

namespace solvanta {

CUrlDlg::CUrlDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Input a URL to open here"));
  const DialogUnits du(font());
  setFixedSize(du.Size(242, 66));
  (new QLabel(QStringLiteral("e.g. http://www.example.com/music/song.mp3"), this))
      ->setGeometry(du.Rect(7, 7, 228, 9));
  edit_ = new QLineEdit(this);
  edit_->setMaxLength(kMaxLength);
  edit_->setGeometry(du.Rect(7, 20, 228, 13));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  ok_->setGeometry(du.Rect(130, 43, 50, 14));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Buttons in a dialog are auto-default; left on, Cancel would take over the Enter key while it
  // has the focus.
  cancel->setAutoDefault(false);
  cancel->setGeometry(du.Rect(185, 43, 50, 14));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString CUrlDlg::url() const { return edit_->text().trimmed(); }

std::optional<QString> AskForUrl(QWidget* parent) {
  CUrlDlg dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.url();
}

}  // namespace solvanta
