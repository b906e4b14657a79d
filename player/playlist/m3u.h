#pragma once
// M3U playlist text: one entry per line, lines starting with '#' are
// comments, CR LF and LF line ends read alike, names in UTF-8. Reading never
// trusts the input: binary lines, overlong lines and oversized files are
// counted and left out, never passed on.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace solvanta::m3u {

// At most this much of a playlist file is read; the rest is reported.
inline constexpr std::size_t kMaxFileBytes = 16u << 20;
// Longer lines are no path or address this player can open.
inline constexpr std::size_t kMaxLineBytes = 32768;
// Entries taken from one file; beyond that the list stops being usable.
inline constexpr std::size_t kMaxEntries = 100000;

struct ParseResult {
  std::vector<std::string> entries;  // UTF-8, relative paths resolved
  std::size_t notText = 0;           // control characters or invalid UTF-8
  std::size_t tooLong = 0;           // longer than kMaxLineBytes
  std::size_t overLimit = 0;         // usable entries beyond kMaxEntries
  bool cutShort = false;             // input was longer than kMaxFileBytes
  std::size_t rejected() const { return notText + tooLong + overLimit; }
};

// "scheme://..." with a scheme of two or more letters, digits, '+', '-', '.'.
bool IsUrl(std::string_view entry);

// Entries that are neither URLs nor absolute paths are taken relative to
// `baseFolder` (the playlist's own folder).
std::string ResolveEntry(std::string_view entry, std::string_view baseFolder);

// Splits the text of a playlist file into entries. Blank lines and comments
// are skipped; a UTF-8 byte-order mark at the start is ignored. Reads at most
// kMaxFileBytes of `text`.
ParseResult Parse(std::string_view text, std::string_view baseFolder);

// The file text for `entries`, each followed by CR LF. Entries holding a line
// end cannot be written as one line; they are left out and counted in
// `*skipped` when given.
std::string Format(const std::vector<std::string>& entries, std::size_t* skipped = nullptr);

}  // namespace solvanta::m3u
