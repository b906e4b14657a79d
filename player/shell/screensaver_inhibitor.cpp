/*
 * Asks the desktop's screensaver service to hold off, keeps the cookie from its reply, and hands
 * that cookie back on Release or destruction. Whether cookie_ is set decides everything: a second
 * Inhibit, or a Release with nothing held, returns at once. Built without Qt D-Bus, both methods
 * do nothing.
 */
#include "player/shell/screensaver_inhibitor.h"

#ifdef SOLVANTA_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace solvanta {

#ifdef SOLVANTA_HAVE_QTDBUS
namespace {

constexpr int kCallTimeoutMs = 1000;

QDBusMessage ScreenSaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

}  // namespace

void CScreenSaverInhibitor::Inhibit(const QString& application, const QString& reason) {
  if (cookie_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = ScreenSaverCall(QStringLiteral("Inhibit"));
  call << application << reason;
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  // An error or a timeout leaves cookie_ empty, so a later Inhibit asks again.
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
    cookie_ = reply.arguments().first().toUInt();
  }
}

void CScreenSaverInhibitor::Release() {
  if (!cookie_) return;
  QDBusMessage call = ScreenSaverCall(QStringLiteral("UnInhibit"));
  call << *cookie_;
  QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
  // Dropped whatever the service answered, so Inhibit can start afresh.
  cookie_.reset();
}

#else

void CScreenSaverInhibitor::Inhibit(const QString&, const QString&) {}
void CScreenSaverInhibitor::Release() {}

#endif

CScreenSaverInhibitor::~CScreenSaverInhibitor() { Release(); }

}  // namespace solvanta
