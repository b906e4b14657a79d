#pragma once
// The desktop's own association mechanism, as the file types need it: which
// MIME type an extension has, which application opens a MIME type, and the
// player's desktop entry.
#include <QByteArray>
#include <QString>
#include <memory>
#include <set>

struct _GDesktopAppInfo;

namespace solvanta {

// The player's desktop entry, by its desktop id.
inline constexpr char kPlayerDesktopId[] = "solvanta.desktop";

class IDesktopDefaults {
 public:
  virtual ~IDesktopDefaults() = default;
  // The MIME type the desktop gives files ending in `extension` (".mp3");
  // empty when it has none for it.
  virtual QString MimeTypeFor(const QString& extension) const = 0;
  // Desktop id of the application that opens `mimeType`; empty when none.
  virtual QString DefaultFor(const QString& mimeType) const = 0;
  // False when `desktopId` is not installed or the user's list cannot be written.
  virtual bool SetDefault(const QString& mimeType, const QString& desktopId) = 0;
  // Takes `desktopId` away as default of `mimeType` (nothing when it is not).
  virtual bool RemoveDefault(const QString& mimeType, const QString& desktopId) = 0;
  // The user's entry `desktopId`, written only when its bytes change.
  virtual QByteArray ReadDesktopEntry(const QString& desktopId) const = 0;
  virtual bool WriteDesktopEntry(const QString& desktopId, const QByteArray& contents) = 0;
};

// The desktop through GLib/GIO and the user's XDG folders.
class CGioDesktopDefaults : public IDesktopDefaults {
 public:
  QString MimeTypeFor(const QString& extension) const override;
  QString DefaultFor(const QString& mimeType) const override;
  bool SetDefault(const QString& mimeType, const QString& desktopId) override;
  bool RemoveDefault(const QString& mimeType, const QString& desktopId) override;
  QByteArray ReadDesktopEntry(const QString& desktopId) const override;
  bool WriteDesktopEntry(const QString& desktopId, const QByteArray& contents) override;

 private:
  struct AppInfoDeleter {
    void operator()(_GDesktopAppInfo* info) const;
  };
  std::unique_ptr<_GDesktopAppInfo, AppInfoDeleter> FindApplication(const QString& desktopId);
  std::set<QString> waited_;
};

}  // namespace solvanta
