/*
 * Walks a folder tree with a queue instead of recursion and gathers the paths whose extension is
 * in the table for the chosen mode. Search checks the start folder, then takes folders from the
 * front of the queue and adds subfolders at the back. Queued paths end in '/', so that a name can
 * be appended directly. root_, queue_ and lastError_ are reset by each search, while the caller's
 * results are added to.
 */
#include "player/playlist/file_searcher.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string_view>
#include <system_error>

namespace solvanta {
namespace {

constexpr std::array<std::string_view, 27> kMediaExtensions = {
    ".bmp", ".jpg", ".jpeg", ".gif", ".tga", ".asf",  ".wma", ".wmv", ".avi",
    ".mpg", ".mpeg", ".m1v", ".mp4", ".divx", ".ogm", ".wav", ".mpa", ".mp2",
    ".mp3", ".au",  ".aif", ".aiff", ".snd", ".mid",  ".midi", ".rmi", ".ogg"};
constexpr std::array<std::string_view, 1> kSkinExtensions = {".ini"};

std::string Lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes of non-ASCII names could otherwise become.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool CFileSearcher::MatchesExtension(Mode mode, const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  // "mix.old.MP3" is tested as ".mp3"; a name without a dot matches nothing.
  if (dot == std::string::npos) return false;
  const std::string ext = Lower(fileName.substr(dot));
  auto matches = [&](const auto& table) {
    return std::find(table.begin(), table.end(), ext) != table.end();
  };
  return mode == kSkinFiles ? matches(kSkinExtensions) : matches(kMediaExtensions);
}

bool CFileSearcher::Search(const std::string& folder, std::vector<std::string>& results) {
  namespace fs = std::filesystem;
  lastError_.clear();
  root_ = folder;
  if (root_.empty() || root_.back() != '/') root_ += '/';

  // Checked without the added separator, which would hide a plain file.
  const fs::path given = folder.empty() ? fs::path(root_) : fs::path(folder);
  std::error_code ec;
  if (!fs::exists(given, ec)) {
    lastError_ = root_ + " occurs error!";
    return false;
  }
  if (!fs::is_directory(given, ec)) {
    lastError_ = root_ + " is not a right directory";
    return false;
  }

  // Folders already walked, by their real path: a symbolic link back up the
  // tree must not make the walk go round for ever.
  std::set<fs::path> visited;
  queue_.assign(1, root_);
  while (!queue_.empty()) {
    const std::string current = queue_.front();
    queue_.pop_front();
    const fs::path real = fs::weakly_canonical(current, ec);
    // When the real path cannot be found, the path as spelled stands in for it.
    if (!visited.insert(ec ? fs::path(current) : real).second) continue;

    fs::directory_iterator it(current, fs::directory_options::skip_permission_denied, ec);
    // A folder that cannot be opened is passed over, and the search still counts as successful.
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      std::error_code typeError;
      if (it->is_directory(typeError)) {
        queue_.push_back(current + name + '/');
      } else if (MatchesExtension(mode_, name)) {
        results.push_back(current + name);
      }
    }
  }
  return true;
}

}  // namespace solvanta
