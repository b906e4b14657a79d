#pragma once
// Drive doors are driven by command strings, in this order:
//   "open cdaudio!<device> alias driveCDROM"
//   "set driveCDROM door open wait" or "set driveCDROM door closed wait"
//   "close driveCDROM"
// A controller carries them out; tests record them.
#include <QString>
#include <QStringList>
#include <optional>

namespace solvanta {

namespace door_commands {
QString Open(const QString& device);
inline const QString kEject = QStringLiteral("set driveCDROM door open wait");
inline const QString kCloseTray = QStringLiteral("set driveCDROM door closed wait");
inline const QString kClose = QStringLiteral("close driveCDROM");
}  // namespace door_commands

class DoorController {
 public:
  virtual ~DoorController() = default;
  // Carries out one command string; false when it failed or is unknown.
  virtual bool Send(const QString& command) = 0;
  // The drive's own idea of its tray: true open, false closed, nothing when
  // the drive cannot tell.
  virtual std::optional<bool> TrayOpen(const QString& device) = 0;
};

// Keeps the strings it is given; answers with set results.
class RecordingDoorController : public DoorController {
 public:
  bool Send(const QString& command) override;
  std::optional<bool> TrayOpen(const QString&) override { return trayOpen; }

  QStringList commands;
  // Commands that fail.
  QStringList failing;
  std::optional<bool> trayOpen;
};

// Splits the door commands into what a drive does; shared by the real
// controller and checked on its own.
struct DoorRequest {
  enum Kind { kOpenAlias, kEject, kCloseTray, kCloseAlias };
  Kind kind;
  QString device;  // for kOpenAlias
};
std::optional<DoorRequest> ParseDoorCommand(const QString& command);

// The kernel's CD-ROM ioctls on the device opened without blocking; a disc
// whose file system keeps the drive busy is unmounted through UDisks2 first.
class CdromDoorController : public DoorController {
 public:
  bool Send(const QString& command) override;
  std::optional<bool> TrayOpen(const QString& device) override;

 private:
  QString device_;
};

}  // namespace solvanta
