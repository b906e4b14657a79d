// skingen <resources folder>: writes skin/classic1.ini, skin/small.ini with
// their images, and icons/solvanta.png.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "tools/skingen/skin_painter.h"

int main(int argc, char** argv) {
  // Qt chooses its platform plugin while QGuiApplication is constructed, so the default has to be
  // in place before that. A platform already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after the application object exists, because Qt removes the options it recognises from
  // argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen <resources folder>\n");
    return 2;
  }
  const QString resources = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(resources + "/skin") || !QDir().mkpath(resources + "/icons")) {
    std::fprintf(stderr, "skingen: cannot create folders under %s\n", argv[1]);
    return 1;
  }
  // Stops at the first failure; files written before it stay on disk.
  for (const auto& spec : {skingen::ClassicSkin(), skingen::SmallSkin()}) {
    if (!skingen::WriteSkin(spec, resources + "/skin")) {
      std::fprintf(stderr, "skingen: writing skin %s failed\n", qPrintable(spec.name));
      return 1;
    }
  }
  if (!skingen::WriteIcon(resources + "/icons/solvanta.png")) {
    std::fprintf(stderr, "skingen: writing the icon failed\n");
    return 1;
  }
  return 0;
}
