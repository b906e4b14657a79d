#pragma once
// What kind of disc a drive root holds, found by probing for well-known
// files. Disc file systems may spell names in either case, so every path
// component is matched without regard to case and opened in its own case.
#include <QString>
#include <QStringList>
#include <array>

namespace solvanta {

enum class DiscKind { kDvd, kVideoCd, kMusicVideoCd, kMusicSuperVideoCd, kSuperVideoCd };

struct DiscKindInfo {
  DiscKind kind;
  const char* folder;   // "MPEGAV"
  const char* prefix;   // "AVSEQ"; empty for DVD, whose probe file is fixed
  const char* suffix;   // ".DAT"
};

// The kinds in the order they are probed.
inline constexpr std::array<DiscKindInfo, 5> kDiscKinds = {{
    {DiscKind::kDvd, "VIDEO_TS", "", "VIDEO_TS.IFO"},
    {DiscKind::kVideoCd, "MPEGAV", "AVSEQ", ".DAT"},
    {DiscKind::kMusicVideoCd, "MPEGAV", "MUSIC", ".DAT"},
    {DiscKind::kMusicSuperVideoCd, "MPEG2", "MUSIC", ".MPG"},
    {DiscKind::kSuperVideoCd, "MPEG2", "AVSEQ", ".MPG"},
}};

// True if `path` names a file that can be opened for reading.
bool FileExists(const QString& path);

// `relative` ('/'-separated) under `root`, each component matched exactly
// or else without regard to case; the path as it is spelled on disk, or
// empty when some component is missing.
QString FindPathNoCase(const QString& root, const QString& relative);

// The relative name of track `number` of a Video CD kind: "MPEGAV/AVSEQ01.DAT"
// (at least two digits); for DVD the probe file "VIDEO_TS/VIDEO_TS.IFO".
QString TrackName(DiscKind kind, int number);

// The probe file of `kind` under `root` as spelled on disk, or empty.
QString FindProbe(const QString& root, DiscKind kind);

// Track files 1, 2, 3, ... of `kind` under `root` as long as each exists.
QStringList FindTracks(const QString& root, DiscKind kind);

}  // namespace solvanta
