/*
 * Stands in for the desktop with plain maps that tests fill and inspect directly. Lookups return
 * an empty result for what isn't there, and changes go through a switch that refuses them and a
 * counter that lets tests prove that nothing was attempted.
 */
#pragma once
// The desktop's association mechanism in memory, for tests of the file types.
#include <QString>
#include <functional>
#include <map>
#include <set>

#include "filetypes/desktop_defaults.h"

namespace solvanta::testing {

class CFakeDesktop : public IDesktopDefaults {
 public:
  // .mpg and .mpeg share a type on purpose, and an extension that isn't listed has no MIME type at
  // all.
  std::map<QString, QString> mimeTypes = {{".mp3", "audio/mpeg"},   {".mpg", "video/mpeg"},
                                          {".mpeg", "video/mpeg"},  {".ogm", "video/x-ogm+ogg"},
                                          {".wav", "audio/x-wav"}};
  std::map<QString, QString> defaults;  // MIME type -> desktop id
  std::set<QString> installed = {"other.desktop", kPlayerDesktopId};
  std::map<QString, QByteArray> entries;
  bool refuseWrites = false;
  int writes = 0;
  std::function<void(const QString& mimeType)> beforeSetDefault;

  QString MimeTypeFor(const QString& extension) const override {
    const auto it = mimeTypes.find(extension);
    return it == mimeTypes.end() ? QString() : it->second;
  }
  QString DefaultFor(const QString& mimeType) const override {
    const auto it = defaults.find(mimeType);
    return it == defaults.end() ? QString() : it->second;
  }
  bool SetDefault(const QString& mimeType, const QString& desktopId) override {
    ++writes;
    // Runs before the refusal check and before the map changes, so a test sees what was already
    // stored at that moment.
    if (beforeSetDefault) beforeSetDefault(mimeType);
    if (refuseWrites || !installed.count(desktopId)) return false;
    defaults[mimeType] = desktopId;
    return true;
  }
  bool RemoveDefault(const QString& mimeType, const QString& desktopId) override {
    ++writes;
    if (refuseWrites) return false;
    // A default that has passed to another program stays, and the call still succeeds.
    if (DefaultFor(mimeType) == desktopId) defaults.erase(mimeType);
    return true;
  }
  QByteArray ReadDesktopEntry(const QString& desktopId) const override {
    const auto it = entries.find(desktopId);
    return it == entries.end() ? QByteArray() : it->second;
  }
  bool WriteDesktopEntry(const QString& desktopId, const QByteArray& contents) override {
    // Rewriting equal contents isn't counted and succeeds even while writes are refused.
    if (ReadDesktopEntry(desktopId) == contents) return true;
    ++writes;
    if (refuseWrites) return false;
    entries[desktopId] = contents;
    return true;
  }
};

}  // namespace solvanta::testing
