#pragma once
// Folder trees standing in for discs in the drive tests.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace solvanta::testing {

// Creates each '/'-separated relative path under `root` as a small file.
inline void MakeFiles(const QString& root, const QStringList& files) {
  for (const QString& relative : files) {
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("\0\0\1\xba", 4);
  }
}

}  // namespace solvanta::testing
