#include "player/dvd/bookmark/bookmark_keeper.h"

namespace solvanta::dvd {

namespace {

std::optional<DvdBookmark> WithStreams(const Navigator& navigator, DvdBookmark b) {
  const StreamState audio = navigator.Audio();
  const StreamState subpictures = navigator.Subpictures();
  const StreamState angles = navigator.Angles();
  b.audioStream = audio.current >= 0 ? audio.current : -1;
  b.subpictureStream = subpictures.current >= 0 ? subpictures.current : -1;
  b.subpicturesShown = subpictures.shown;
  b.angle = angles.current >= 1 ? angles.current : 1;
  if (!IsValidBookmark(b)) return std::nullopt;
  return b;
}

}  // namespace

std::optional<DvdBookmark> CaptureBookmark(const Navigator& navigator, const DiscId& disc) {
  const PlaybackPosition where = navigator.Position();
  if (where.domain != Domain::Title) return std::nullopt;
  DvdBookmark b;
  b.discId = disc;
  b.title = where.title;
  b.programChain = where.programChain;
  b.program = where.program;
  b.time90k = where.time90k;
  return WithStreams(navigator, b);
}

std::optional<DvdBookmark> CaptureBookmark(const Navigator& navigator, const DiscId& disc, const ShownPlace& shown,
                                           const ChapterStartLookup& chapterStart) {
  DvdBookmark b;
  b.discId = disc;
  b.title = shown.title;
  b.time90k = shown.time90k;
  if (shown.title < 1 || !chapterStart || !chapterStart(shown.title, shown.chapter, &b.programChain, &b.program))
    return std::nullopt;
  return WithStreams(navigator, b);
}

bool ReplayBookmark(Navigator& navigator, const DvdBookmark& b) {
  if (!IsValidBookmark(b) || b.title > navigator.TitleCount()) return false;
  if (navigator.PlayProgram(b.title, b.programChain, b.program) != NavStatus::kOk) return false;
  // A still that was showing (a menu, typically) outlives the jump in
  // libdvdnav, which then refuses the time search and holds stream choices
  // back until the still ends: end it, as after any jump the user asks for.
  navigator.StillSkip();
  // The program's start is already near; the time search is best effort
  // (a disc may forbid it where it allows the program jump).
  if (b.time90k > 0) navigator.PlayAtTime(b.time90k);
  if (b.audioStream >= 0) navigator.SelectAudioStream(b.audioStream);
  if (b.subpictureStream >= 0) navigator.SelectSubpictureStream(b.subpictureStream);
  // Choosing a stream shows it; the display flag alone is set only where it
  // must differ (a navigator may still hold the choice back, and the flag's
  // command names the stream it knows).
  if (b.subpictureStream < 0 || !b.subpicturesShown) navigator.SetSubpicturesShown(b.subpicturesShown);
  if (b.angle != navigator.Angles().current && b.angle <= navigator.Angles().count) navigator.SelectAngle(b.angle);
  return true;
}

bool BookmarkKeeper::Save(const Navigator& navigator) const {
  const std::optional<DvdBookmark> bookmark = CaptureBookmark(navigator, disc_);
  return bookmark && WriteBookmarkFile(path_, *bookmark);
}

bool BookmarkKeeper::Save(const Navigator& navigator, const ShownPlace& shown,
                          const ChapterStartLookup& chapterStart) const {
  const std::optional<DvdBookmark> bookmark = CaptureBookmark(navigator, disc_, shown, chapterStart);
  return bookmark && WriteBookmarkFile(path_, *bookmark);
}

bool BookmarkKeeper::Restore(Navigator& navigator) const {
  DvdBookmark bookmark;
  return ReadBookmarkFile(path_, disc_, &bookmark) && ReplayBookmark(navigator, bookmark);
}

}  // namespace solvanta::dvd
