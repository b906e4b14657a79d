/*
 * Converts between playlist text and a list of entries. Parse cuts the input to the size limit,
 * takes it line by line through the length, text and comment tests, and gives what remains to
 * ResolveEntry, which leaves URLs and absolute paths as they are. Refused lines are counted by
 * reason instead of ending the parse. Format goes the other way and writes entries unchanged.
 */
#include "player/playlist/m3u.h"

#include <algorithm>
#include <filesystem>

namespace solvanta::m3u {
namespace {

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF)
// without control characters other than tab.
bool IsText(std::string_view line) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const auto* end = p + line.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
      ++p;
      continue;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // The second byte is narrowed for the edge cases: E0 80 would begin an overlong form and ED
      // A0 a surrogate. F0 and F4 below likewise exclude overlong forms and values past U+10FFFF.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Must come before the continuation bytes are read, as a sequence may be cut off by the end of
    // the line.
    if (end - p < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

bool IsUrl(std::string_view entry) {
  const auto colon = entry.find("://");
  if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(entry[0])) return false;
  return std::all_of(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(colon), IsSchemeChar);
}

std::string ResolveEntry(std::string_view entry, std::string_view baseFolder) {
  if (IsUrl(entry) || baseFolder.empty() || (!entry.empty() && entry.front() == '/')) {
    return std::string(entry);
  }
  namespace fs = std::filesystem;
  // Purely textual, so the file need not exist: "../a.mp3" in "/music/lists" becomes
  // "/music/a.mp3".
  return (fs::path(baseFolder) / fs::path(entry)).lexically_normal().string();
}

ParseResult Parse(std::string_view text, std::string_view baseFolder) {
  ParseResult result;
  if (text.size() > kMaxFileBytes) {
    result.cutShort = true;
    text = text.substr(0, kMaxFileBytes);
    // The line the cut went through is incomplete.
    const auto lastEnd = text.rfind('\n');
    // Without any line end in the kept part, nothing is left to parse.
    text = text.substr(0, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    // The length is tested first, which spares IsText the scan of huge lines. Comments pass
    // through both tests too, so an overlong or binary comment counts as rejected.
    if (line.size() > kMaxLineBytes) {
      ++result.tooLong;
    } else if (!IsText(line)) {
      ++result.notText;
    } else if (IsBlank(line) || line.front() == '#') {
      continue;
    } else if (result.entries.size() == kMaxEntries) {
      // The loop goes on past the limit so that the count covers the remaining usable lines.
      ++result.overLimit;
    } else {
      result.entries.push_back(ResolveEntry(line, baseFolder));
    }
  }
  return result;
}

std::string Format(const std::vector<std::string>& entries, std::size_t* skipped) {
  std::string text;
  std::size_t left = 0;
  for (const std::string& entry : entries) {
    if (entry.find_first_of("\r\n") != std::string::npos) {
      ++left;
      continue;
    }
    text += entry;
    text += "\r\n";
  }
  if (skipped) *skipped = left;
  return text;
}

}  // namespace solvanta::m3u
