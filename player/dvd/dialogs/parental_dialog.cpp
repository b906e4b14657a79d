/*
 * Offers the parental levels as list rows and hands back the one picked. ParentalLevelsRefused
 * judges the player state separately; AskParentalLevel does not call it, so that check is left to
 * the caller.
 */
#include "player/dvd/dialogs/parental_dialog.h"

#include <QLabel>
#include <QListWidget>

#include "player/shell/dialog_units.h"

namespace solvanta {

std::optional<dvd::InfoMessage> ParentalLevelsRefused(int playerState) {
  if (playerState == 2 || playerState == 3) return std::nullopt;
  return dvd::InfoMessage{"Can't change parental control level during playback. Please stop (twice) first.",
                          "Error"};
}

CParentalLevelsDlg::CParentalLevelsDlg(int current, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Parental Levels"), 160, 100, false, parent) {
  const DialogUnits& du = units();
  (new QLabel(QStringLiteral("Select Parental Level"), this))->setGeometry(du.Rect(7, 7, 146, 9));
  (new QLabel(QStringLiteral("Level:"), this))->setGeometry(du.Rect(7, 20, 30, 9));
  list_ = new QListWidget(this);
  for (int level = 1; level <= kParentalLevels; ++level) list_->addItem(QString::number(level));
  // Rows count from 0, so level 3 is row 2, and level() adds the 1 back.
  if (current >= 1 && current <= kParentalLevels) list_->setCurrentRow(current - 1);
  list_->setGeometry(du.Rect(40, 20, 60, 74));
}

int CParentalLevelsDlg::level() const {
  const QListWidgetItem* item = list_->currentItem();
  // Qt keeps the current item apart from the selection, so a current row that is not selected
  // counts as no level.
  return item && item->isSelected() ? list_->currentRow() + 1 : 0;
}

std::optional<int> AskParentalLevel(QWidget* parent, int current) {
  CParentalLevelsDlg dialog(current, parent);
  if (dialog.exec() != QDialog::Accepted || dialog.level() == 0) return std::nullopt;
  return dialog.level();
}

}  // namespace solvanta
