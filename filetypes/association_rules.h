#pragma once
// Taking file types over and giving them back, on an association store.
#include <QString>
#include <QStringList>
#include <array>

#include "filetypes/association_store.h"
#include "filetypes/file_type_table.h"

namespace solvanta {

using FileTypeChecks = std::array<bool, kFileTypeCount>;

// Rows that the desktop opens through one MIME type act as one: groups[i] is
// the first row of row i's group (i itself for a row of its own). A group is
// taken over when any of its boxes is checked, and a give-back finds the
// group's previous owner in whichever of its rows holds it.
using FileTypeGroups = std::array<int, kFileTypeCount>;
FileTypeGroups SeparateGroups();

// Boxes to show: checked where the extension's default is the player's type.
FileTypeChecks ReadAssociations(const IAssociationStore& store);

// What a pass could not write, one entry per key ("<key>"); empty when every
// write went through.
using WriteFailures = QStringList;

// OK of the associations dialog: take checked rows over (keeping the old
// type as "Backup type"), give unchecked rows of ours back, and confirm the
// player's type key.
WriteFailures ApplyAssociations(IAssociationStore& store, const FileTypeChecks& checks,
                                const QString& programPath, const FileTypeGroups& groups);

// Gives every row of ours back; a key the player created is removed again
// when nothing else is left in it. Then confirms the player's type key.
WriteFailures RestoreAssociations(IAssociationStore& store, const QString& programPath,
                                  const FileTypeGroups& groups);

// Makes the player's type key, its icon and its open command exist and point
// at `programPath`.
WriteFailures EnsureCommandKey(IAssociationStore& store, const FileTypeRow& row, const QString& programPath);

}  // namespace solvanta
