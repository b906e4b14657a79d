#pragma once
// Reading skin files from disk. Skins come from anywhere, so only regular
// files of a bounded size are read.
#include <QByteArray>
#include <QString>
#include <optional>

namespace solvanta {

// The whole content of a regular file of at most `maxBytes`; nothing for
// a missing, unreadable, special or oversized file.
std::optional<QByteArray> ReadBoundedFile(const QString& path, qint64 maxBytes);

}  // namespace solvanta
