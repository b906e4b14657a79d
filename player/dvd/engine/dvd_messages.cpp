#include "player/dvd/engine/dvd_messages.h"

#include <QMessageBox>

namespace solvanta::dvd {

void BoxDvdMessages::Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) {
  QMessageBox box(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon, caption, text,
                  QMessageBox::Ok, owner);
  box.exec();
}

bool BoxDvdMessages::Ask(QWidget* owner, const QString& text, const QString& caption) {
  return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace solvanta::dvd
