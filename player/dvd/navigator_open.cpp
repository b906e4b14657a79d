#include <dvdread/dvd_reader.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "player/dvd/dvdnav_navigator.h"
#include "player/dvd/ifo_data.h"
#include "player/dvd/navigator.h"
#include "player/dvd/title_reader.h"

namespace solvanta::dvd {

std::string DiscFolderOf(const std::string& path) {
  static constexpr std::string_view kIfo = "video_ts.ifo";
  if (path.size() < kIfo.size()) return path;
  const std::string_view tail = std::string_view(path).substr(path.size() - kIfo.size());
  const bool isIfo = std::equal(tail.begin(), tail.end(), kIfo.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  if (!isIfo) return path;
  const size_t prefix = path.size() - kIfo.size();
  if (prefix > 0 && path[prefix - 1] != '/') return path;
  std::string folder = path.substr(0, prefix);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? std::string(".") : folder;
}

std::unique_ptr<Navigator> OpenNavigator(const std::string& path, std::string* error) {
  const std::string folder = DiscFolderOf(path);
  // libdvdread keeps a little memory from an open that fails: ask it only
  // about something that is there.
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) {
    if (error) *error = "no DVD-Video disc at " + folder + ": it does not exist";
    return nullptr;
  }
  DiscLayout layout;
  {
    dvd_reader_t* dvd = DVDOpen(folder.c_str());
    if (!dvd) {
      if (error) *error = "no DVD-Video disc at " + folder;
      return nullptr;
    }
    layout = ProbeLayout(dvd);
    DVDClose(dvd);
  }
  if (!layout.readable) {
    if (error) *error = layout.error;
    return nullptr;
  }
  // libdvdnav starts every disc from the first-play chain, or failing that
  // from the first video manager menu; with neither it has nothing to run.
  if (!layout.hasFirstPlay && !layout.hasManagerMenus) return OpenTitleReader(folder, error);
  return OpenDvdnavNavigator(folder, error);
}

}  // namespace solvanta::dvd
