#pragma once
// What the main window's status fields show: the media name, the time line,
// a one-word state, the loop marker and the position trackbar, computed from
// a snapshot of the open engine.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>
#include <optional>

namespace solvanta {

class ClipEngine;
class DvdEngine;

// The name shown for a path: a network address ("xxx:" or "xxxx:" at the
// start) as it stands; a DVD (a path whose file is an .ifo, in any case) by
// the folder that holds its VIDEO_TS folder, or the .ifo's own folder; any
// other path by its file name. Works on a copy: the path keeps its case.
QString DisplayName(const QString& path);

// Whether the path names a DVD's .ifo file, in any case.
bool IsDvdPath(const QString& path);

// "TIME: hh:mm:ss / hh:mm:ss"; negative values show as 0.
QString FormatTimeLine(qint64 positionSeconds, qint64 lengthSeconds);

// The trackbar value 0..600 for `position` of `length`; 0 when the length is
// unknown, and within 0..600 whatever the position.
int TrackbarPosition(qint64 position, qint64 length);

// "  PROHIBITED" after a refused DVD operation, for 5000 ms from the refusal.
// The stamp is absent until the first refusal.
class ProhibitedMarker {
 public:
  using Clock = std::function<qint64()>;  // milliseconds, never going back
  static constexpr qint64 kShowMs = 5000;

  // A monotonic clock unless the caller brings one.
  explicit ProhibitedMarker(Clock clock = {});
  void Stamp() { stamp_ = clock_(); }
  bool Showing() const { return stamp_ && clock_() <= *stamp_ + kShowMs; }

 private:
  Clock clock_;
  std::optional<qint64> stamp_;
};

// The values of the status fields. `position` is absent when the trackbar is
// left alone (a still image).
struct StatusTexts {
  QString songName;
  QString playbackTime;
  QString playbackStatus;
  QString loopStatus;
  std::optional<int> position;
};

// Refresh rules for each kind of media.
StatusTexts StatusForNothing(bool loopPlaylist);
StatusTexts StatusForClip(const ClipEngine& clip, bool loopPlaylist);
StatusTexts StatusForDvd(const DvdEngine& dvd, bool prohibited, bool loopPlaylist);

// Writes texts through a setter only when they differ from what it wrote
// last, so a scrolling name is not restarted every second. The trackbar is
// always set: the user may have moved it since.
class StatusWriter {
 public:
  using SetText = std::function<void(const QString& name, const QString& text)>;
  using SetPosition = std::function<void(int position)>;
  StatusWriter(SetText setText, SetPosition setPosition)
      : setText_(std::move(setText)), setPosition_(std::move(setPosition)) {}

  void Write(const StatusTexts& texts);
  // After a skin load the fields are new and hold nothing we wrote.
  void Forget() { written_.clear(); }

 private:
  void Text(const QString& name, const QString& text);

  SetText setText_;
  SetPosition setPosition_;
  std::map<QString, QString> written_;
};

}  // namespace solvanta
