#include "player/dvd/engine/dvd_messages.h"

#include <QMessageBox>
#include <QPointer>

namespace solvanta::dvd {
namespace {

// The box lives on the heap: its owner (the DVD video window) may be closed
// while the box waits, e.g. when another file is opened meanwhile, and then
// takes the box with it; exec() returns and the box is not freed again.
int Run(QMessageBox::Icon icon, QWidget* owner, const QString& text, const QString& caption,
        QMessageBox::StandardButtons buttons) {
  const QPointer<QMessageBox> box = new QMessageBox(icon, caption, text, buttons, owner);
  const int result = box->exec();
  delete box.data();
  return result;
}

}  // namespace

void BoxDvdMessages::Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) {
  Run(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon, owner, text, caption,
      QMessageBox::Ok);
}

bool BoxDvdMessages::Ask(QWidget* owner, const QString& text, const QString& caption) {
  return Run(QMessageBox::Question, owner, text, caption, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace solvanta::dvd
