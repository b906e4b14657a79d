#pragma once
// The control names a skin may use and the command ids behind them.
#include <QString>
#include <array>
#include <string_view>

namespace solvanta {

struct SkinControlRow {
  std::string_view name;
  int id;
};

extern const std::array<SkinControlRow, 31> SkinControlTable;

// Id of the first row whose name equals `name` exactly; 0 when none does.
int LookupControlId(const QString& name);

}  // namespace solvanta
