#include "player/playback/video/still_image.h"

#include <QFileInfo>
#include <QImageReader>

namespace solvanta {

bool IsStillImagePath(const QString& path) {
  // The extension runs from the last dot of the file name, not of the path.
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  const QString extension = name.mid(dot).toLower();
  return extension == QLatin1String(".bmp") || extension == QLatin1String(".jpg") ||
         extension == QLatin1String(".jpeg") || extension == QLatin1String(".gif") ||
         extension == QLatin1String(".tga");
}

QImage LoadStillImage(const QString& path, QString* error) {
  // The extension picks the reader first (Targa files carry no signature);
  // the content decides when that reader declines.
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull() && error) *error = reader.errorString();
  return image;
}

QString OriginalSizeText(QSize size) {
  return QStringLiteral("ORIGINAL SIZE: %1 * %2").arg(size.width()).arg(size.height());
}

}  // namespace solvanta
