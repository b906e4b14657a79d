/*
 * Builds the text of the player's desktop entry in memory and returns it as bytes; nothing is
 * written to disk here. The program path first gets the quoting of the Exec line, then GKeyFile
 * adds its own escaping as the value is set. The two layers must stay in that order, because the
 * desktop undoes them from the outside in.
 */
#include "filetypes/desktop_entry.h"

#include <glib.h>

#include <memory>

namespace solvanta {

QString QuoteExecArgument(const QString& programPath) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : programPath) {
    // A path /opt/a$b%c becomes "/opt/a\$b%%c", quotes included: a backslash goes before the
    // dollar sign, while a percent sign is doubled because Exec reads a single one as a field
    // code.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    } else if (c == QLatin1Char('%')) {
      quoted += QLatin1Char('%');
    }
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

QByteArray PlayerDesktopEntry(const QString& programPath, const QStringList& mimeTypes) {
  // GKeyFile adds the key-file level of escaping (a '\' becomes "\\") that
  // the desktop undoes before it reads the quoting above.
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  auto set = [&](const char* key, const QString& value) {
    g_key_file_set_string(file.get(), group, key, value.toUtf8().constData());
  };
  set(G_KEY_FILE_DESKTOP_KEY_TYPE, QStringLiteral(G_KEY_FILE_DESKTOP_TYPE_APPLICATION));
  set(G_KEY_FILE_DESKTOP_KEY_NAME, QStringLiteral("Solvanta"));
  set(G_KEY_FILE_DESKTOP_KEY_GENERIC_NAME, QStringLiteral("Media Player"));
  set(G_KEY_FILE_DESKTOP_KEY_COMMENT, QStringLiteral("Play media files, Video CDs and DVDs"));
  set(G_KEY_FILE_DESKTOP_KEY_EXEC, QuoteExecArgument(programPath) + QStringLiteral(" %f"));
  set(G_KEY_FILE_DESKTOP_KEY_ICON, QStringLiteral("solvanta"));
  set(G_KEY_FILE_DESKTOP_KEY_TERMINAL, QStringLiteral("false"));
  set(G_KEY_FILE_DESKTOP_KEY_CATEGORIES, QStringLiteral("AudioVideo;Player;Video;"));
  // With no types held the key is left out altogether.
  if (!mimeTypes.isEmpty()) set(G_KEY_FILE_DESKTOP_KEY_MIME_TYPE, mimeTypes.join(QLatin1Char(';')) + QLatin1Char(';'));
  gsize length = 0;
  std::unique_ptr<char, decltype(&g_free)> data(g_key_file_to_data(file.get(), &length, nullptr), &g_free);
  return QByteArray(data.get(), static_cast<qsizetype>(length));
}

}  // namespace solvanta
