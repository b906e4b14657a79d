#pragma once
// English names of the Windows language identifiers that DVDs carry for
// their audio and subpicture streams.
#include <array>
#include <cstddef>
#include <string_view>

namespace solvanta {

struct LanguageName {
  int id;
  std::string_view name;
};

extern const std::array<LanguageName, 105> LanguageNameTable;

// Copies the name of `id` into `buffer` (with its terminator) and answers
// true; for an unknown id copies "Unknown" and answers false. A name that
// does not fit with its terminator is not copied at all.
bool LookupLanguageName(int id, char* buffer, std::size_t size);

}  // namespace solvanta
