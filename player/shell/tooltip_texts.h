#pragma once
// Tooltip texts the main window supplies for control numbers.
#include <QString>
#include <optional>

namespace solvanta {

std::optional<QString> ToolTipForCommand(int command);

}  // namespace solvanta
