#include "player/playback/video/still_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace solvanta {
namespace {

// Larger pictures (256 MB of pixels, Qt's own limit for its readers) are
// refused before anything is allocated for them.
constexpr long long kMaxTargaPixels = 64LL * 1024 * 1024;

QString Extension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Targa files come run-length coded, colour-mapped, grey or with alpha;
// Qt reads only the plain true-colour kind, gdk-pixbuf's loader all of them.
QImage LoadTarga(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return {};
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 18) {
    *error = QStringLiteral("TGA image was truncated or incomplete.");
    return {};
  }
  const auto side = [&](int at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  };
  if (static_cast<long long>(side(12)) * side(14) > kMaxTargaPixels) {
    *error = QStringLiteral("TGA image is too large.");
    return {};
  }
  GError* gerror = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("tga", &gerror);
  QImage image;
  if (loader && gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.constData()),
                                        static_cast<gsize>(bytes.size()), &gerror) &&
      gdk_pixbuf_loader_close(loader, &gerror)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
      const QImage view(gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf),
                        gdk_pixbuf_get_height(pixbuf), gdk_pixbuf_get_rowstride(pixbuf),
                        alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
      image = view.copy();
    }
  }
  if (loader) {
    // A loader that was never closed must be closed before it goes.
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
  if (image.isNull())
    *error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("Unsupported image format");
  if (gerror) g_error_free(gerror);
  return image;
}

}  // namespace

bool IsStillImagePath(const QString& path) {
  // The extension runs from the last dot of the file name, not of the path.
  const QString extension = Extension(path);
  return extension == QLatin1String(".bmp") || extension == QLatin1String(".jpg") ||
         extension == QLatin1String(".jpeg") || extension == QLatin1String(".gif") ||
         extension == QLatin1String(".tga");
}

QImage LoadStillImage(const QString& path, QString* error) {
  QString ignored;
  if (!error) error = &ignored;
  if (Extension(path) == QLatin1String(".tga")) return LoadTarga(path, error);
  // The extension picks the reader first; the content decides when that
  // reader declines.
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) *error = reader.errorString();
  return image;
}

QString OriginalSizeText(QSize size) {
  return QStringLiteral("ORIGINAL SIZE: %1 * %2").arg(size.width()).arg(size.height());
}

}  // namespace solvanta
