#pragma once
// The one DVD bookmark: where playback was and with which streams, kept in a
// small versioned record file of ours so that it survives a restart.
//
// File layout (little-endian, 48 bytes):
//   0  "SVDVDBMK"            8  u16 version (1)      10 u16 payload size (32)
//   12 disc id (16 bytes)    28 u8 title             29 u16 program chain
//   31 u8 program            32 i64 time in the title (90 kHz)
//   40 i8 audio stream       41 i8 subpicture stream 42 u8 flags (bit 0: subpictures shown)
//   43 u8 angle              44 u32 CRC-32 of bytes 0-43
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace solvanta::dvd {

// libdvdread's disc id: the MD5 of the disc's IFO files.
using DiscId = std::array<uint8_t, 16>;

struct DvdBookmark {
  DiscId discId{};
  int title = 1;          // 1..99
  int programChain = 1;   // 1..32767, in the title's title set
  int program = 1;        // 1..99
  int64_t time90k = 0;    // elapsed in the title, under 24 hours
  int audioStream = -1;       // logical stream 0..7, -1 none
  int subpictureStream = -1;  // logical stream 0..31, -1 none
  bool subpicturesShown = false;
  int angle = 1;          // 1..9
  bool operator==(const DvdBookmark&) const = default;
};

constexpr std::size_t kBookmarkFileSize = 48;

// False when a field is outside the range above.
bool IsValidBookmark(const DvdBookmark& bookmark);

std::vector<uint8_t> EncodeBookmark(const DvdBookmark& bookmark);
// Checks the size, magic, version, payload size, checksum and every range.
bool DecodeBookmark(std::span<const uint8_t> bytes, DvdBookmark* out);

// Writes the file through a temporary one renamed over it, so a failed save
// keeps the previous bookmark whole. Creates the folder when missing.
bool WriteBookmarkFile(const std::string& path, const DvdBookmark& bookmark);
// Reads a bookmark that belongs to `disc`; false for a missing, damaged or
// foreign file (then `out` is untouched).
bool ReadBookmarkFile(const std::string& path, const DiscId& disc, DvdBookmark* out);

// The bookmark file in the per-user data folder:
// $XDG_DATA_HOME (or ~/.local/share)/Kestrelvan/Solvanta/DVDBookMark.bmk.
std::string DefaultBookmarkPath();

}  // namespace solvanta::dvd
