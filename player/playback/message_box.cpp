/*
 * Shows a message in a modal box that has no parent window.
 */
#include "player/playback/message_box.h"

#include <QMessageBox>

namespace solvanta {

void BoxMessageSink::Show(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box.exec();
}

}  // namespace solvanta
