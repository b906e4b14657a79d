/*
 * Carries out door command strings as CD-ROM ioctls on a Linux device node. Opening the alias just
 * remembers a device path in device_; the eject and close-tray commands that follow act on that
 * path until the alias is closed, so they fail without an open before them. The device itself is
 * opened anew for every operation and released straight after. TrayOpen takes its own device
 * argument and works without an alias.
 */
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "player/disc/door_controller.h"

#ifdef SOLVANTA_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QVariantMap>
#endif

namespace solvanta {

namespace {

// The device opened without waiting for a disc, as the CD-ROM ioctls need;
// closed when it goes out of scope.
class DeviceHandle {
 public:
  // A failed open leaves fd_ negative, so users check fd() before making an ioctl.
  explicit DeviceHandle(const QString& device)
      : fd_(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~DeviceHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice, and by then the number might belong to another
  // file.
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The desktop's disk service unmounts what it (or the user) mounted without
// needing root. Only plain kernel names ("sr0") make an object path.
bool UnmountThroughUDisks(const QString& device) {
#ifdef SOLVANTA_HAVE_QTDBUS
  static const QRegularExpression kKernelName(QStringLiteral("^[A-Za-z0-9_]+$"));
  // Links are resolved first, so a link to /dev/sr0 yields "sr0". A path that does not exist
  // resolves to an empty name, which the pattern rejects.
  const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
  if (!kKernelName.match(name).hasMatch()) return false;
  QDBusInterface filesystem(QStringLiteral("org.freedesktop.UDisks2"),
                            QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + name,
                            QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                            QDBusConnection::systemBus());
  if (!filesystem.isValid()) return false;
  // The call blocks the calling thread, here for at most ten seconds.
  filesystem.setTimeout(10000);
  const QDBusMessage reply = filesystem.call(QStringLiteral("Unmount"), QVariantMap());
  // An error answer or a timeout arrives as a different message type and counts as failure.
  return reply.type() == QDBusMessage::ReplyMessage;
#else
  (void)device;
  return false;
#endif
}

bool Eject(const QString& device) {
  {
    // The inner block closes this descriptor before the unmount, so the player itself does not
    // hold the drive open during it.
    DeviceHandle handle(device);
    if (handle.fd() < 0) return false;
    if (::ioctl(handle.fd(), CDROMEJECT) == 0) return true;
    // The kernel refuses while anyone else, such as a mounted file system,
    // holds the drive open.
    if (errno != EBUSY) return false;
  }
  if (!UnmountThroughUDisks(device)) return false;
  // The second attempt needs a fresh handle and is the last one: if the drive is still busy, the
  // eject fails.
  DeviceHandle handle(device);
  return handle.fd() >= 0 && ::ioctl(handle.fd(), CDROMEJECT) == 0;
}

bool CloseTray(const QString& device) {
  DeviceHandle handle(device);
  return handle.fd() >= 0 && ::ioctl(handle.fd(), CDROMCLOSETRAY) == 0;
}

}  // namespace

bool CdromDoorController::Send(const QString& command) {
  const std::optional<DoorRequest> request = ParseDoorCommand(command);
  if (!request) return false;
  switch (request->kind) {
    case DoorRequest::kOpenAlias:
      device_ = request->device;
      // The path is remembered even when this returns false. Existence is all that is checked;
      // whether the drive can be opened shows at the first ioctl.
      return QFileInfo::exists(device_);
    case DoorRequest::kEject:
      return !device_.isEmpty() && Eject(device_);
    case DoorRequest::kCloseTray:
      return !device_.isEmpty() && CloseTray(device_);
    case DoorRequest::kCloseAlias:
      device_.clear();
      return true;
  }
  return false;
}

std::optional<bool> CdromDoorController::TrayOpen(const QString& device) {
  DeviceHandle handle(device);
  if (handle.fd() < 0) return std::nullopt;
  // A failed ioctl returns -1 and, like a drive that is not ready or gives no information, ends in
  // the default case as "cannot tell".
  const int status = ::ioctl(handle.fd(), CDROM_DRIVE_STATUS, CDSL_CURRENT);
  switch (status) {
    case CDS_TRAY_OPEN:
      return true;
    case CDS_NO_DISC:
    case CDS_DISC_OK:
      return false;
    default:
      return std::nullopt;
  }
}

}  // namespace solvanta
