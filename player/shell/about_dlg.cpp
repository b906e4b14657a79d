/*
 * Builds the dialog at a fixed size: controls are placed in dialog units of the dialog's own font,
 * then the window is sized around them. Clicking the link hands the address to `openUrl`, and OK
 * accepts the dialog.
 */
#include "player/shell/about_dlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "player/shell/dialog_units.h"

namespace solvanta {

CAboutDlg::CAboutDlg(QUrl site, std::function<bool(const QUrl&)> openUrl, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Solvanta+"));
  const DialogUnits du(font());
  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QStringLiteral(":/icons/solvanta.png")).pixmap(du.X(21), du.Y(20)));
  icon->setGeometry(du.Rect(11, 17, 21, 20));
  auto place = [&](QLabel* label, QRect area) {
    area.setWidth(std::max(area.width(), label->sizeHint().width()));
    label->setGeometry(area);
  };
  place(new QLabel(QStringLiteral("Solvanta+  Version 3.3"), this), du.Rect(40, 10, 119, 8));
  place(new QLabel(QStringLiteral("Website:"), this), du.Rect(40, 26, 30, 8));
  // The address is escaped, so nothing in it is read as markup.
  link_ = new QLabel(this);
  link_->setObjectName(QStringLiteral("1102"));
  link_->setTextFormat(Qt::RichText);
  // Both values go in through one arg() call; with chained calls a percent code in the address,
  // such as %20, would be taken for a place marker.
  link_->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toString(QUrl::FullyEncoded),
                                                            site.toDisplayString().toHtmlEscaped()));
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  place(link_, du.Rect(72, 26, 110, 8));
  connect(link_, &QLabel::linkActivated, this, [site, openUrl](const QString&) {
    if (openUrl) openUrl(site);
  });
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  ok_->setGeometry(du.Rect(72, 44, 50, 14));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  const QRect used = childrenRect();
  // right() is the last pixel inside, hence the + 1. With base units of 8 by 16 the window is at
  // least 390 x 132 and keeps 14 pixels beyond the controls.
  setFixedSize(QSize(du.X(195), du.Y(66)).expandedTo(QSize(used.right() + 1 + du.X(7), used.bottom() + 1 + du.Y(7))));
}

}  // namespace solvanta
