#pragma once
// Where the clip engine reads a Video CD track from. A real disc's track
// files are Mode 2 Form 2 sectors of 2324 bytes, which a mounted ISO 9660
// file system cuts to 2048; they are read as raw CD tracks instead, through
// a location "vcd://<device>@<track>". Folders standing in for drives hold
// plain MPEG files that are read as they are.
#include <QString>
#include <optional>

#include "player/disc/drive_source.h"

namespace solvanta {

struct RawTrack {
  QString device;
  int track = 0;  // CD track number: track 1 holds the file system
};

QString RawTrackLocation(const RawTrack& track);
std::optional<RawTrack> ParseRawTrackLocation(const QString& location);

// The location of Video CD track file `number` (1-based, as in AVSEQ01)
// found at `file` on `drive`. On a real drive it is CD track number + 1, as
// the file system takes track 1; a location the media framework cannot read
// falls back to the file.
QString TrackLocation(const DriveInfo& drive, const QString& file, int number);

}  // namespace solvanta
