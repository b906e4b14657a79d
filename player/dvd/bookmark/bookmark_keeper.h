#pragma once
// Saving where the navigator is as the bookmark record, and going back to
// it. A record is only replayed on the disc it was taken from and only when
// every field fits that disc; otherwise nothing is asked of the navigator.
#include <functional>
#include <optional>
#include <string>

#include "player/dvd/bookmark/bookmark.h"
#include "player/dvd/navigator.h"

namespace solvanta::dvd {

// The record of the navigator's place and stream choices; nothing outside a
// title (menus, stop) or when a value is out of the record's ranges.
std::optional<DvdBookmark> CaptureBookmark(const Navigator& navigator, const DiscId& disc);

// The place the player shows. While playing, the navigator reads ahead of
// the picture by what the pipeline buffers (seconds, possibly into the next
// title or a menu), so the player's own place is the one to keep.
struct ShownPlace {
  int title = 0;  // 0 outside titles
  int chapter = 0;
  int64_t time90k = 0;
};
// The program chain and program where a title's chapter starts; false when
// the disc has no such chapter.
using ChapterStartLookup = std::function<bool(int title, int chapter, int* programChain, int* program)>;

// The record of the shown place (from the start of its chapter's program,
// at its time) with the navigator's stream choices.
std::optional<DvdBookmark> CaptureBookmark(const Navigator& navigator, const DiscId& disc, const ShownPlace& shown,
                                           const ChapterStartLookup& chapterStart);

// Jumps to the record's program, ends a still the jump left behind, moves to
// the record's time, then selects its audio, subpicture and angle choices.
// Checks the title against the disc first and calls nothing when the record
// does not fit (the navigator checks the program chain and program). False when the jump failed or was refused (then the
// streams are left alone); a stream choice the disc refuses does not undo
// the jump.
bool ReplayBookmark(Navigator& navigator, const DvdBookmark& bookmark);

class BookmarkKeeper {
 public:
  // `path` is the bookmark file (DefaultBookmarkPath() in the player);
  // `disc` the id of the disc that is open.
  BookmarkKeeper(std::string path, const DiscId& disc) : path_(std::move(path)), disc_(disc) {}

  // Replaces the file with the navigator's place, or the shown one; false
  // (the old file kept) outside a title or when the file cannot be written.
  bool Save(const Navigator& navigator) const;
  bool Save(const Navigator& navigator, const ShownPlace& shown, const ChapterStartLookup& chapterStart) const;
  // False, without a navigator call, for a missing, damaged or foreign file.
  bool Restore(Navigator& navigator) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  DiscId disc_;
};

}  // namespace solvanta::dvd
