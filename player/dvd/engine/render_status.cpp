/*
 * Counts the streams a disc offers against the decoders at hand and turns a RenderStatus into text
 * for the user. CheckDecoders fills in only the stream counts and the audio bit; the report also
 * covers the other fields.
 */
#include "player/dvd/engine/render_status.h"

#include <algorithm>

namespace solvanta::dvd {

QString RenderStatusReport(const RenderStatus& s, int bufferSize) {
  QString report;
  if (s.streamsFailed >= 1) {
    report += QStringLiteral("* %1 out of %2 DVD-Video streams failed to render properly\n")
                  .arg(s.streamsFailed)
                  .arg(s.streamsTotal);
    if (s.failedStreams & RenderStatus::kVideo) report += QStringLiteral("    - video stream\n");
    if (s.failedStreams & RenderStatus::kAudio) report += QStringLiteral("    - audio stream\n");
    if (s.failedStreams & RenderStatus::kSubpicture) report += QStringLiteral("    - subpicture stream\n");
  }
  if (!s.videoPortError.isEmpty()) report += QStringLiteral("* ") + s.videoPortError.left(200) + u'\n';
  // An invalid volume hides the not-found line when both are set.
  if (s.volumeInvalid) {
    report += QStringLiteral("* Specified DVD-Video volume was invalid\n");
  } else if (s.volumeNotFound) {
    report += QStringLiteral("* No valid DVD-Video volume could be located\n");
  }
  if (s.noLine21In) report += QStringLiteral("* The video decoder doesn't produce closed caption data\n");
  if (s.noLine21Out) report += QStringLiteral("* Decoded closed caption data not rendered properly\n");
  // The default 1000 keeps 999 characters. The floor of 0 matters because QString::left returns
  // the whole string for a negative count.
  return report.left(std::max(bufferSize - 1, 0));
}

RenderStatus CheckDecoders(const std::vector<AudioStreamInfo>& audio, int subpictureCount,
                           bool (*hasDecoder)(AudioFormat)) {
  RenderStatus s;
  // The 1 is the video stream: three audio and two subpicture streams give 6.
  s.streamsTotal = 1 + static_cast<int>(audio.size()) + std::max(subpictureCount, 0);
  for (const AudioStreamInfo& stream : audio) {
    if (hasDecoder(stream.format)) continue;
    ++s.streamsFailed;
    s.failedStreams |= RenderStatus::kAudio;
  }
  return s;
}

}  // namespace solvanta::dvd
