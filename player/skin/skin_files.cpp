/*
 * Reads a file into memory under a size limit, checking type and size before opening it.
 */
#include "player/skin/skin_files.h"

#include <QFile>
#include <QFileInfo>

namespace solvanta {

std::optional<QByteArray> ReadBoundedFile(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > maxBytes) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asking for one byte beyond the limit reveals a file that grew after the size check.
  QByteArray data = file.read(maxBytes + 1);
  if (data.size() > maxBytes) return std::nullopt;
  return data;
}

}  // namespace solvanta
