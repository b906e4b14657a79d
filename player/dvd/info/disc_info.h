#pragma once
// What the information views, the karaoke dialog, the bookmark and the
// parental check read from a disc's IFO files: its id, the attributes of the
// streams where playback is, and the text data. The navigator plays; this
// only reads, through a libdvdread handle of its own.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "player/dvd/info/disc_text.h"
#include "player/dvd/info/info_views.h"

namespace solvanta::dvd {

struct PlaybackPosition;

class DiscInfo {
 public:
  virtual ~DiscInfo() = default;
  // libdvdread's disc id (the MD5 of the IFO files); all zero when unknown.
  virtual std::array<uint8_t, 16> Id() const = 0;
  // Attributes of a stream (logical number) at `where`: the title's title
  // set inside a title, the video manager's menu otherwise. Nothing when the
  // disc has no such stream.
  virtual std::optional<AudioAttributes> Audio(const PlaybackPosition& where, int stream) const = 0;
  // Nothing for a stream without karaoke data.
  virtual std::optional<KaraokeAttributes> Karaoke(const PlaybackPosition& where, int stream) const = 0;
  virtual std::optional<VideoAttributes> Video(const PlaybackPosition& where) const = 0;
  virtual std::optional<SubpictureAttributes> Subpicture(const PlaybackPosition& where, int stream) const = 0;
  virtual DiscText Text() const = 0;
  // The program chain and program where the title's chapter starts; false
  // when the disc has no such chapter.
  virtual bool ChapterStart(int title, int chapter, int* programChain, int* program) const = 0;
  // The title's parental id mask from the title search table (0: none).
  virtual uint16_t TitleParentalId(int title) const = 0;
  // The parental ids allowed at `level` (1..8) in the title's title set by
  // the disc's parental management table for `country` (two ISO 3166
  // letters, high byte first), or by its first table when it has none for
  // that country; nothing when the disc has no table.
  virtual std::optional<uint16_t> ParentalMask(int title, int level, uint16_t country) const = 0;
};

// Whether `title` may play at the player's parental level `level` (1..8;
// anything else: no level set). A title that carries parental ids plays only
// when the disc's table allows one of them at that level; a title without
// ids, or a disc without a table, is not restricted.
bool TitleAllowedAtLevel(const DiscInfo& info, int title, int level, uint16_t country);

// Reads the disc at `path` (a folder, a VIDEO_TS.IFO or an image). Null when
// its IFO files cannot be read.
std::unique_ptr<DiscInfo> OpenDiscInfo(const std::string& path);

}  // namespace solvanta::dvd
