#include "player/skin/skin_images.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "player/skin/skin_files.h"

namespace solvanta {
namespace {

// Full-window skin images are a few hundred kilobytes at most.
constexpr qint64 kMaxImageFileBytes = 32 * 1024 * 1024;
// Decoded images larger than this (in MiB) are refused before allocation.
constexpr int kMaxDecodedMegabytes = 128;

}  // namespace

QString SkinDirectory(const QString& skinPath) {
  QString folder = QDir::cleanPath(QFileInfo(skinPath).absolutePath());
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

bool LoadImageFile(const QString& file, QImage& image, QSize& size) {
  image = QImage();
  size = QSize(0, 0);
  const auto data = ReadBoundedFile(file, kMaxImageFileBytes);
  if (!data) return false;
  QByteArray bytes = *data;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kMaxDecodedMegabytes);
  QImage decoded;
  if (!reader.read(&decoded)) return false;
  image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  size = image.size();
  return true;
}

QImage CutImage(const QImage& source, const QRect& rect) {
  if (source.isNull() || rect.isEmpty()) return QImage();
  return source.copy(rect);
}

}  // namespace solvanta
