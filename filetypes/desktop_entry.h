#pragma once
// The player's desktop entry as the file types define it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace solvanta {

// `programPath` as one argument of an Exec line: double-quoted with '"', '`',
// '$' and '\' escaped, and '%' doubled, so that any path reaches exec intact.
QString QuoteExecArgument(const QString& programPath);

// The entry that opens one file with `programPath` and offers the player for
// `mimeTypes` (the types it holds).
QByteArray PlayerDesktopEntry(const QString& programPath, const QStringList& mimeTypes);

}  // namespace solvanta
