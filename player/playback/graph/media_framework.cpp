/*
 * Builds the list of places for the plugin file, then starts GStreamer and tries them in order
 * under a lock, keeping the first outcome for the life of the process.
 */
#include "player/playback/graph/media_framework.h"

#include <gst/gst.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace solvanta::graph {

QStringList KovalmoPluginCandidates(const QString& programDir) {
  const QDir dir(programDir);
  // For "/opt/app/bin" the second entry lies in "/opt/app/bin/../lib/gstreamer-1.0/".
  return {dir.filePath(QString::fromLatin1(kKovalmoPluginFile)),
          dir.filePath(QStringLiteral("../lib/gstreamer-1.0/") + QString::fromLatin1(kKovalmoPluginFile))};
}

QString InitMediaFramework(const QStringList& candidates) {
  static std::mutex mutex;
  static QString loaded;
  static bool tried = false;
  std::lock_guard lock(mutex);
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  if (tried) return loaded;
  // Set before the loop, so a failed first attempt is final too: later calls ignore their
  // candidates and return the stored result.
  tried = true;
  for (const QString& candidate : candidates) {
    if (!QFileInfo(candidate).isFile()) continue;
    GError* error = nullptr;
    // Loading adds the plugin's features to the default registry.
    GstPlugin* plugin = gst_plugin_load_file(QFile::encodeName(candidate).constData(), &error);
    if (plugin == nullptr) {
      qWarning("Kovalmo plugin %s did not load: %s", qUtf8Printable(candidate),
               error != nullptr ? error->message : "unknown error");
      g_clear_error(&error);
      continue;
    }
    // Drops only the caller's reference; the registry holds its own.
    gst_object_unref(plugin);
    loaded = QFileInfo(candidate).canonicalFilePath();
    break;
  }
  return loaded;
}

}  // namespace solvanta::graph
