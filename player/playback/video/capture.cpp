#include "player/playback/video/capture.h"

#include <QDesktopServices>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>
#include <QUrl>

namespace solvanta {

QString CaptureFilePath() { return QDir::current().absoluteFilePath(QStringLiteral("VideoImage.bmp")); }

bool WriteCaptureBmp(const QImage& picture, const QString& path) {
  if (picture.isNull()) return false;
  // QSaveFile writes a temporary file beside the target and renames it over
  // the old one only on commit, so a failure leaves the old capture whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, "bmp");
  if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

void OpenCaptureFile(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace solvanta
