#pragma once
// The filter list of the Open command's file chooser.
#include <QStringList>

namespace solvanta {

// The chooser's filters, first the one selected at start. Each is
// "description (patterns)" with the patterns separated by blanks, the form
// Qt's file dialogs read (they do not split on ';').
QStringList OpenMediaFileFilters();

}  // namespace solvanta
