// Reads arbitrary bytes as an M3U playlist. Every entry must be one clean
// line of UTF-8 text, and writing the entries and reading them back must
// give the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "player/playlist/m3u.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvanta::m3u;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Against a folder, relative entries go through the path joining.
  const ParseResult resolved = Parse(text, "/lists/sub");
  for (const std::string& entry : resolved.entries) {
    if (entry.empty() || entry.find_first_of("\r\n") != std::string::npos) std::abort();
    if (!IsUrl(entry) && entry.front() != '/') std::abort();
  }

  const ParseResult plain = Parse(text, "");
  if (plain.entries.size() != resolved.entries.size() || plain.rejected() != resolved.rejected()) std::abort();
  std::size_t skipped = 0;
  const std::string written = Format(plain.entries, &skipped);
  if (skipped != 0) std::abort();
  // The added CRs can push a list read up to the cap past it.
  if (written.size() > kMaxFileBytes) return 0;
  const ParseResult reread = Parse(written, "");
  if (reread.rejected() != 0) std::abort();
  // A byte-order mark opening the first entry is taken as the file's own.
  const bool leadingMark = !plain.entries.empty() && plain.entries.front().starts_with("\xEF\xBB\xBF");
  if (!leadingMark && reread.entries != plain.entries) std::abort();
  return 0;
}
