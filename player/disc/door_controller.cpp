/*
 * Builds and decodes the door command strings, giving the sender and the controllers one shared
 * format. The text made by Open must agree character for character with the prefix and suffix in
 * ParseDoorCommand.
 */
#include "player/disc/door_controller.h"

#include <QRegularExpression>

namespace solvanta {

namespace door_commands {
QString Open(const QString& device) {
  return QStringLiteral("open cdaudio!%1 alias driveCDROM").arg(device);
}
}  // namespace door_commands

std::optional<DoorRequest> ParseDoorCommand(const QString& command) {
  static const QString kOpenPrefix = QStringLiteral("open cdaudio!");
  static const QString kAliasSuffix = QStringLiteral(" alias driveCDROM");
  if (command.startsWith(kOpenPrefix) && command.endsWith(kAliasSuffix)) {
    // For "open cdaudio!/dev/sr0 alias driveCDROM" the length is 38, less 13 for the prefix and 17
    // for the suffix, leaving the 8 characters "/dev/sr0".
    const QString device = command.mid(kOpenPrefix.size(),
                                       command.size() - kOpenPrefix.size() - kAliasSuffix.size());
    if (device.isEmpty()) return std::nullopt;
    return DoorRequest{DoorRequest::kOpenAlias, device};
  }
  if (command == door_commands::kEject) return DoorRequest{DoorRequest::kEject, {}};
  if (command == door_commands::kCloseTray) return DoorRequest{DoorRequest::kCloseTray, {}};
  if (command == door_commands::kClose) return DoorRequest{DoorRequest::kCloseAlias, {}};
  return std::nullopt;
}

bool RecordingDoorController::Send(const QString& command) {
  // Recorded before it is judged, so failing and unknown commands appear in the list too.
  commands.append(command);
  return ParseDoorCommand(command).has_value() && !failing.contains(command);
}

}  // namespace solvanta
