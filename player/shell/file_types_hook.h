#pragma once
// The file associations dialog as the main window reaches it: from the
// Settings dialog's "File associations" button and at the first start.
#include <QWidget>

#include "player/shell/player_settings.h"

namespace solvanta {

// Shows the dialog for this user and this program; the first-run mark
// ("bFirst") is read and written through `store`.
void ShowFileTypesDialog(QWidget* parent, CSettingsStore& store);

}  // namespace solvanta
