// What could not be rendered when a DVD was opened, and the report the
// user is asked to accept before playing on.
#pragma once

#include <QString>
#include <vector>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {

struct RenderStatus {
  enum StreamBits { kVideo = 1, kAudio = 2, kSubpicture = 4 };
  int streamsFailed = 0;
  int streamsTotal = 0;
  int failedStreams = 0;  // StreamBits
  QString videoPortError;  // empty: no failure
  bool volumeInvalid = false;
  bool volumeNotFound = false;
  bool noLine21In = false;
  bool noLine21Out = false;

  bool Partial() const {
    return streamsFailed > 0 || !videoPortError.isEmpty() || volumeInvalid || volumeNotFound || noLine21In ||
           noLine21Out;
  }
};

// The report lines in their order, cut to `bufferSize` - 1 characters.
QString RenderStatusReport(const RenderStatus& status, int bufferSize = 1000);

// The audio streams of the disc that no decoder can play (`hasDecoder` says
// which formats can be decoded); the video decoder is known to be there.
RenderStatus CheckDecoders(const std::vector<AudioStreamInfo>& audio, int subpictureCount,
                           bool (*hasDecoder)(AudioFormat));

}  // namespace solvanta::dvd
