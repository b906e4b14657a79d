#pragma once
// Breadth-first walk of a folder tree that collects media files (mode 0)
// or skin files (mode 1) by extension.
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace solvanta {

class CFileSearcher {
 public:
  enum Mode { kMediaFiles = 0, kSkinFiles = 1 };

  explicit CFileSearcher(Mode mode = kMediaFiles) : mode_(mode) {}

  // Appends every matching file under `folder` to `results`, all matches of
  // a folder before those of its subfolders. Returns false, with a message
  // for the user in LastError(), when `folder` is missing or not a folder.
  bool Search(const std::string& folder, std::vector<std::string>& results);

  const std::string& LastError() const { return lastError_; }

  // Extension test: from the last '.' of the name, compared without case.
  static bool MatchesExtension(Mode mode, const std::string& fileName);

 private:
  Mode mode_;
  std::string root_;
  std::deque<std::string> queue_;
  std::string lastError_;
};

}  // namespace solvanta
