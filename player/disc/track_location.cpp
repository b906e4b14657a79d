/*
 * Turns a device path and CD track number into a URI and back, and picks between that URI and the
 * plain file.
 */
#include "player/disc/track_location.h"

#include <gst/gst.h>

#include "player/disc/vcd_source.h"

namespace solvanta {

namespace {

const QString kScheme = QStringLiteral("vcd://");

bool MediaFrameworkReadsRawTracks() {
  return RegisterVcdSource() && gst_uri_protocol_is_supported(GST_URI_SRC, "vcd");
}

}  // namespace

QString RawTrackLocation(const RawTrack& track) {
  return kScheme + track.device + QLatin1Char('@') + QString::number(track.track);
}

std::optional<RawTrack> ParseRawTrackLocation(const QString& location) {
  if (!location.startsWith(kScheme)) return std::nullopt;
  const qsizetype at = location.lastIndexOf(QLatin1Char('@'));
  if (at <= kScheme.size()) return std::nullopt;
  bool ok = false;
  const int track = location.mid(at + 1).toInt(&ok);
  if (!ok || track < 1 || track > 99) return std::nullopt;
  return RawTrack{location.mid(kScheme.size(), at - kScheme.size()), track};
}

QString TrackLocation(const DriveInfo& drive, const QString& file, int number) {
  // CD tracks end at 99, so file 98 is the last with a raw location.
  if (drive.folder || number + 1 > 99 || !MediaFrameworkReadsRawTracks()) return file;
  return RawTrackLocation({drive.device, number + 1});
}

}  // namespace solvanta
