#include "player/shell/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <unistd.h>

namespace solvanta {
namespace {

// A peer that connects and then says nothing is dropped after this long.
constexpr int kReceiveTimeoutMs = 2000;
constexpr int kHeaderBytes = 4;
constexpr int kProbeTimeoutMs = 200;

}  // namespace

QString CSingleInstance::DefaultServerName() {
  // The runtime folder belongs to the user alone (mode 0700), so no other
  // user can take the name first or listen in its place.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/solvanta-%1.socket").arg(::getuid());
}

CSingleInstance::CSingleInstance(QString serverName) : serverName_(std::move(serverName)) {}

bool CSingleInstance::HandOff(const QString& path, int timeoutMs) {
  const QByteArray payload = path.toUtf8();
  if (payload.size() > kMaxMessageBytes) return false;
  // One deadline for the whole hand-off: the second launch ends in time
  // even when the running player is slow to answer.
  const QDeadlineTimer deadline(timeoutMs);
  auto remaining = [&] { return static_cast<int>(std::max<qint64>(0, deadline.remainingTime())); };
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(remaining())) return false;
  char header[kHeaderBytes];
  qToBigEndian<quint32>(static_cast<quint32>(payload.size()), header);
  socket.write(header, kHeaderBytes);
  socket.write(payload);
  if (!socket.waitForBytesWritten(remaining())) return false;
  // The running player closes the connection once it has the message.
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(remaining());
  return true;
}

bool CSingleInstance::Listen(std::function<void(const QString&)> onReceived) {
  onReceived_ = std::move(onReceived);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&server_, &QLocalServer::newConnection, this, [this] { Accept(); });
  // Another player that started at the same moment may own the name now;
  // listening would take the name from it.
  QLocalSocket probe;
  probe.connectToServer(serverName_);
  if (probe.waitForConnected(kProbeTimeoutMs)) return false;
  if (server_.listen(serverName_)) return true;
  if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
  // Nobody answers: the socket file is left over from a player that ended
  // abnormally.
  QLocalServer::removeServer(serverName_);
  return server_.listen(serverName_);
}

void CSingleInstance::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kReceiveTimeoutMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->bytesAvailable() < kHeaderBytes) return;
      char header[kHeaderBytes];
      socket->peek(header, kHeaderBytes);
      const quint32 length = qFromBigEndian<quint32>(header);
      if (length > static_cast<quint32>(kMaxMessageBytes)) {
        socket->abort();
        return;
      }
      if (socket->bytesAvailable() < kHeaderBytes + static_cast<qint64>(length)) return;
      socket->read(kHeaderBytes);
      const QString path = QString::fromUtf8(socket->read(length));
      socket->disconnectFromServer();
      if (onReceived_) onReceived_(path);
    });
  }
}

}  // namespace solvanta
