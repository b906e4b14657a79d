#pragma once
// The "About Solvanta+" box: the program's icon, name and version, and a
// link to its web site.
#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace solvanta {

class CAboutDlg : public QDialog {
 public:
  // `openUrl` takes the web site's address when the link is clicked.
  CAboutDlg(QUrl site, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);

  QLabel* link() const { return link_; }
  QPushButton* okButton() const { return ok_; }

 private:
  QLabel* link_;
  QPushButton* ok_;
};

}  // namespace solvanta
