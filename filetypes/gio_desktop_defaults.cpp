#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib/gstdio.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <chrono>
#include <memory>
#include <thread>

#include "filetypes/desktop_defaults.h"

namespace solvanta {
namespace {

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

QString ApplicationsFolder() {
  return QString::fromLocal8Bit(g_get_user_data_dir()) + QStringLiteral("/applications");
}

}  // namespace

void CGioDesktopDefaults::AppInfoDeleter::operator()(GDesktopAppInfo* info) const { g_object_unref(info); }

std::unique_ptr<GDesktopAppInfo, CGioDesktopDefaults::AppInfoDeleter> CGioDesktopDefaults::FindApplication(const QString& desktopId) {
  // An entry written a moment ago reaches GIO's view of the folders through a
  // file monitor; give it a short while to arrive, once per entry: GIO also
  // refuses entries whose program does not exist.
  const int attempts = waited_.insert(desktopId).second ? 20 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (GDesktopAppInfo* info = g_desktop_app_info_new(desktopId.toUtf8().constData())) {
      return std::unique_ptr<GDesktopAppInfo, AppInfoDeleter>(info);
    }
    if (!QFile::exists(ApplicationsFolder() + QLatin1Char('/') + desktopId)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return nullptr;
}

QString CGioDesktopDefaults::MimeTypeFor(const QString& extension) const {
  const QByteArray name = QByteArrayLiteral("file") + extension.toUtf8();
  GCharPtr type(g_content_type_guess(name.constData(), nullptr, 0, nullptr));
  if (!type || g_content_type_is_unknown(type.get())) return QString();
  GCharPtr mime(g_content_type_get_mime_type(type.get()));
  return mime ? QString::fromUtf8(mime.get()) : QString();
}

QString CGioDesktopDefaults::DefaultFor(const QString& mimeType) const {
  GCharPtr type(g_content_type_from_mime_type(mimeType.toUtf8().constData()));
  if (!type) return QString();
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type.get(), FALSE));
  if (!app) return QString();
  const char* id = g_app_info_get_id(app.get());
  return id ? QString::fromUtf8(id) : QString();
}

bool CGioDesktopDefaults::SetDefault(const QString& mimeType, const QString& desktopId) {
  const auto app = FindApplication(desktopId);
  if (!app) return false;
  GCharPtr type(g_content_type_from_mime_type(mimeType.toUtf8().constData()));
  return type && g_app_info_set_as_default_for_type(G_APP_INFO(app.get()), type.get(), nullptr);
}

bool CGioDesktopDefaults::RemoveDefault(const QString& mimeType, const QString& desktopId) {
  // GIO can set a default but not take one away without also dropping every
  // other program's associations for the type; so only our own name leaves
  // the user's list, through GLib's key-file parser and an atomic replace, as
  // GIO itself writes the list. Setting a default also added us to "Added
  // Associations", where GIO would still find us as the type's application.
  const QByteArray path = QByteArray(g_get_user_config_dir()) + "/mimeapps.list";
  const QByteArray type = mimeType.toUtf8();
  const QByteArray id = desktopId.toUtf8();
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
  GError* error = nullptr;
  if (!g_key_file_load_from_file(file.get(), path.constData(),
                                 GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                 &error)) {
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    g_clear_error(&error);
    return missing;
  }
  bool changed = false;
  for (const char* group : {"Default Applications", "Added Associations"}) {
    gsize count = 0;
    std::unique_ptr<char*, decltype(&g_strfreev)> ids(
        g_key_file_get_string_list(file.get(), group, type.constData(), &count, nullptr), &g_strfreev);
    if (!ids) continue;
    std::vector<const char*> kept;
    for (gsize i = 0; i < count; ++i) {
      if (id != ids.get()[i]) kept.push_back(ids.get()[i]);
    }
    if (kept.size() == count) continue;
    changed = true;
    if (kept.empty()) {
      g_key_file_remove_key(file.get(), group, type.constData(), nullptr);
    } else {
      g_key_file_set_string_list(file.get(), group, type.constData(), kept.data(), kept.size());
    }
  }
  if (!changed) return true;
  gsize length = 0;
  GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
  return g_file_set_contents(path.constData(), data.get(), static_cast<gssize>(length), nullptr);
}

QByteArray CGioDesktopDefaults::ReadDesktopEntry(const QString& desktopId) const {
  QFile file(ApplicationsFolder() + QLatin1Char('/') + desktopId);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CGioDesktopDefaults::WriteDesktopEntry(const QString& desktopId, const QByteArray& contents) {
  if (ReadDesktopEntry(desktopId) == contents) return true;
  if (!QDir().mkpath(ApplicationsFolder())) return false;
  QSaveFile file(ApplicationsFolder() + QLatin1Char('/') + desktopId);
  return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
}

}  // namespace solvanta
