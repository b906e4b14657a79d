/*
 * Turns a snapshot of the open engine into the texts and trackbar value of the status fields, then
 * passes them to the window through setters. The StatusFor functions build a StatusTexts with the
 * shared formatting helpers, and StatusWriter::Write sends it on, skipping texts that have not
 * changed. Clip times arrive in 100 ns units and are divided down to seconds for display, while
 * DVD times already are seconds.
 */
#include "player/shell/status_display.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>

#include "player/shell/engine_api.h"

namespace solvanta {
namespace {

constexpr qint64 kUnitsPerSecond = 10'000'000;  // media times are in 100 ns
constexpr int kTrackbarRange = 600;

// Two digits is a minimum width: 100 hours or more widen the field and lose no digit.
QString HoursMinutesSeconds(qint64 h, qint64 m, qint64 s) {
  return QStringLiteral("%1:%2:%3")
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'));
}

// For 3723 seconds: 3723 / 3600 = 1, 3723 % 3600 / 60 = 2 and 3723 % 60 = 3, giving "01:02:03".
QString Split(qint64 seconds) {
  seconds = std::max<qint64>(seconds, 0);
  return HoursMinutesSeconds(seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

// Each size test must come before its index. A drive path such as "C:/a.mpg" has its colon at
// index 1, so it counts as a file.
bool IsNetworkAddress(const QString& path) {
  // A scheme of three or four letters: "mms:", "http:".
  return (path.size() > 3 && path[3] == u':') || (path.size() > 4 && path[4] == u':');
}

QString ClipStateWord(int state) {
  switch (state) {
    case ClipEngine::kStopped: return QStringLiteral("STOP");
    case ClipEngine::kPaused: return QStringLiteral("PAUSE");
    case ClipEngine::kPlaying: return QStringLiteral("PLAY");
    case ClipEngine::kScanning: return QStringLiteral("SCAN");
    default: return QStringLiteral("OPEN");
  }
}

QString DvdStateWord(int state) {
  switch (state) {
    case 1: case 5: case 6: return QStringLiteral("PAUSE");
    case 2: case 3: return QStringLiteral("STOP");
    case 4: return QStringLiteral("PLAY");
    case 7: return QStringLiteral("SCAN");
    default: return QStringLiteral("OPEN");
  }
}

QString LoopWord(bool loopPlaylist) { return loopPlaylist ? QStringLiteral("LOOP") : QString(); }

}  // namespace

bool IsDvdPath(const QString& path) {
  return QFileInfo(path).suffix().compare(QLatin1String("ifo"), Qt::CaseInsensitive) == 0;
}

// "/media/Disc/VIDEO_TS/Video_ts.Ifo" gives "/media/Disc/"; without a VIDEO_TS folder the .ifo's
// own folder is shown. The network test comes first so that an address ending in .ifo stays whole.
QString DisplayName(const QString& path) {
  if (path.isEmpty()) return {};
  if (IsNetworkAddress(path)) return path;
  const QFileInfo file(path);
  if (IsDvdPath(path)) {
    QString name = file.path();
    if (QFileInfo(name).fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0) {
      name = QFileInfo(name).path();
    }
    if (!name.endsWith(u'/')) name += u'/';
    return name;
  }
  return file.fileName();
}

QString FormatTimeLine(qint64 positionSeconds, qint64 lengthSeconds) {
  return QStringLiteral("TIME: ") + Split(positionSeconds) + QStringLiteral(" / ") + Split(lengthSeconds);
}

int TrackbarPosition(qint64 position, qint64 length) {
  if (length <= 0 || position < 0 || position > length) return 0;
  // Dividing as doubles keeps the fraction that integer division would drop: 65 of 3723 gives
  // 10.47, cut to 10.
  return static_cast<int>(static_cast<double>(position) / static_cast<double>(length) * kTrackbarRange);
}

ProhibitedMarker::ProhibitedMarker(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      // The static timer starts at the first reading and is shared by the markers without a clock
      // of their own. Only differences between readings matter, so the starting point is free.
      static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
      }();
      return timer.elapsed();
    };
  }
}

StatusTexts StatusForNothing(bool loopPlaylist) {
  return {QString(), FormatTimeLine(0, 0), QStringLiteral("NO FILE"), LoopWord(loopPlaylist), std::nullopt};
}

StatusTexts StatusForClip(const ClipEngine& clip, bool loopPlaylist) {
  StatusTexts texts;
  texts.songName = DisplayName(clip.path());
  texts.loopStatus = LoopWord(loopPlaylist);
  // Returns before position is set, so the trackbar keeps its place. The time field stays empty
  // until both dimensions are known.
  if (clip.isStillImage()) {
    texts.playbackStatus = QStringLiteral("DISPLAY");
    const int width = clip.videoWidth();
    const int height = clip.videoHeight();
    if (width > 0 && height > 0) {
      texts.playbackTime = QStringLiteral("ORIGINAL SIZE: %1 * %2").arg(width).arg(height);
    }
    return texts;
  }
  const qint64 length = std::max<qint64>(clip.stopPosition(), 0);
  // With a length of 0, as for a stream of unknown length, the elapsed time still shows while the
  // trackbar stays at 0.
  qint64 position = clip.position();
  // An unknown position, or one the length does not cover, shows as 0.
  if (position < 0 || (length > 0 && position > length)) position = 0;
  texts.playbackTime = FormatTimeLine(position / kUnitsPerSecond, length / kUnitsPerSecond);
  texts.playbackStatus = ClipStateWord(clip.state());
  texts.position = TrackbarPosition(position, length);
  return texts;
}

StatusTexts StatusForDvd(const DvdEngine& dvd, bool prohibited, bool loopPlaylist) {
  StatusTexts texts;
  const qint64 total = std::max<qint64>(dvd.totalSeconds(), 0);
  texts.playbackTime = QStringLiteral("TIME: ") +
                       HoursMinutesSeconds(std::max(dvd.hours(), 0), std::max(dvd.minutes(), 0),
                                           std::max(dvd.seconds(), 0)) +
                       QStringLiteral(" / ") + Split(total);
  // The width of -3 pads the title on the right to three columns, so CHAPTER does not shift
  // between one-digit and two-digit titles.
  const QString titleText = QStringLiteral("              TITLE: %1CHAPTER: %2")
                                .arg(QString::number(std::max(dvd.title(), 0)), -3)
                                .arg(std::max(dvd.chapter(), 0));
  texts.songName = DisplayName(dvd.path()) + titleText;
  if (prohibited) texts.songName += QStringLiteral("  PROHIBITED");
  texts.playbackStatus = DvdStateWord(dvd.playerState());
  texts.loopStatus = LoopWord(loopPlaylist);
  texts.position = TrackbarPosition(dvd.currentSeconds(), total);
  return texts;
}

void StatusWriter::Text(const QString& name, const QString& text) {
  const auto it = written_.find(name);
  // A field not written yet has no entry, so even an empty first text reaches the setter.
  if (it != written_.end() && it->second == text) return;
  written_[name] = text;
  setText_(name, text);
}

void StatusWriter::Write(const StatusTexts& texts) {
  Text(QStringLiteral("ID_SONG_NAME"), texts.songName);
  Text(QStringLiteral("ID_PLAYBACK_TIME"), texts.playbackTime);
  Text(QStringLiteral("ID_PLAYBACK_STATUS"), texts.playbackStatus);
  if (texts.position) setPosition_(*texts.position);
  Text(QStringLiteral("ID_LOOP_STATUS"), texts.loopStatus);
}

}  // namespace solvanta
