#pragma once
// The "Input a URL to open here" dialog: one line for a network address.
#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

namespace solvanta {

class CUrlDlg : public QDialog {
 public:
  // Addresses longer than this are cut as they are typed.
  static constexpr int kMaxLength = 259;

  explicit CUrlDlg(QWidget* parent = nullptr);

  // The address typed, without surrounding blanks.
  QString url() const;
  QLineEdit* edit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }

 private:
  QLineEdit* edit_;
  QPushButton* ok_;
};

// Runs the dialog over `parent`: the address typed, or nothing when the
// user cancelled.
std::optional<QString> AskForUrl(QWidget* parent);

}  // namespace solvanta
