#pragma once
// One player per user: a second launch hands its path (or nothing) to the
// running player over a local socket in the user's private runtime folder,
// and ends.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace solvanta {

class CSingleInstance : public QObject {
 public:
  // Longest message accepted: a path or an address, never more.
  static constexpr int kMaxMessageBytes = 16 * 1024;

  // The socket of the current user: in the private runtime folder.
  static QString DefaultServerName();

  explicit CSingleInstance(QString serverName = DefaultServerName());

  // Second launch: gives `path` (may be empty) to the running player and
  // waits at most `timeoutMs` for it to be taken. False when no player runs.
  bool HandOff(const QString& path, int timeoutMs = 500);

  // First launch: accept hand-offs from now on; `onReceived` gets each path
  // (empty for a launch without one). False when the socket cannot be made
  // or another player took the name meanwhile (hand off to it then).
  bool Listen(std::function<void(const QString&)> onReceived);

 private:
  void Accept();

  QString serverName_;
  QLocalServer server_;
  std::function<void(const QString&)> onReceived_;
};

}  // namespace solvanta
