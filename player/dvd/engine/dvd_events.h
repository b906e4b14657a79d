// Navigator events for the DVD engine: the codes and parameters the player
// handles (numbered as the platform's DVD event codes), a queue that the
// source's task fills and the user-interface thread drains, and the
// translator that turns the reader's navigation events into them.
#pragma once

#include <cstdint>
#include <climits>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {

enum DvdEventCode : int {
  kEventErrorAbort = 0x03,  // the pipeline failed (param text says why)
  kEventDomainChange = 0x101,
  kEventTitleChange = 0x102,
  kEventChapterStart = 0x103,
  kEventStillOn = 0x109,
  kEventStillOff = 0x10A,
  kEventError = 0x10C,
  kEventWarning = 0x10D,
  kEventNoFirstPlay = 0x10F,  // title 1 was started; param1 the NavStatus
  kEventParentalLevelChange = 0x111,
  kEventCurrentTime = 0x11A,
};

struct DvdEvent {
  int code = 0;
  int64_t param1 = 0;
  int64_t param2 = 0;
  std::string text;
  // When the picture the event belongs to is on screen (monotonic ms);
  // 0: at once.
  int64_t dueMs = 0;
};

// The time as a DVD_HMSF_TIMECODE packed in 32 bits: hours in the lowest
// byte, then minutes, seconds, frames.
struct Hmsf {
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
  uint32_t Packed() const;
  static Hmsf FromPacked(uint32_t packed);
  // Frames counted at 30 per second; hours stop at 255.
  static Hmsf FromTime90k(int64_t time90k);
  int64_t TotalSeconds() const { return hours * 3600LL + minutes * 60LL + seconds; }
};

// Any thread posts; the UI thread takes, in order, the events that are due.
// `wake` runs once for each batch (when the first event arrives after the
// queue was found empty).
class DvdEventQueue {
 public:
  void SetWake(std::function<void()> wake);
  void Post(DvdEvent event);
  // False when the queue is empty (the next Post wakes again) or when the
  // first event is not due at `nowMs`; then `waitMs` says how long it is.
  bool Take(DvdEvent& event, int64_t nowMs = INT64_MAX, int64_t* waitMs = nullptr);
  // What was read before a jump is dropped downstream: its events are due now.
  void MakeAllDue();
  // Forgets every event not taken yet.
  void Clear();

 private:
  std::mutex lock_;
  std::deque<DvdEvent> events_;
  std::function<void()> wake_;
  bool wakePending_ = false;
};

// Follows the reader's navigation events (on the source's task) and posts
// the engine's events: domain, title and chapter as the navigator's position
// changes, stills, a disc without a first-play chain (whose title 1 it
// starts at once), and the time as its
// seconds change while a title plays, at most every `kTimeIntervalMs`. The navigator reads ahead of
// the picture on screen by what the pipeline holds (`delayMs`); each event
// is due when its picture is shown.
class NavEventTranslator {
 public:
  static constexpr int64_t kTimeIntervalMs = 250;
  // `nowMs` is a monotonic clock in milliseconds (tests step it).
  NavEventTranslator(Navigator& navigator, DvdEventQueue& queue, std::function<int64_t()> nowMs,
                     std::function<int64_t()> delayMs = {});

  void Observe(const NavEvent& event);
  // The disc starts again from the beginning: nothing is known of it.
  void Reset();

 private:
  void FollowPosition(bool withTime);
  int64_t NextDue() const;
  void Post(int code, int64_t param1, int64_t param2 = 0);
  int64_t Now() const { return nowMs_ ? nowMs_() : 0; }

  Navigator& navigator_;
  DvdEventQueue& queue_;
  std::function<int64_t()> nowMs_;
  std::function<int64_t()> delayMs_;
  int64_t lastDueMs_ = 0;
  Domain domain_ = Domain::None;
  int title_ = 0;
  int chapter_ = 0;
  bool inStill_ = false;
  int64_t lastTimeSeconds_ = -1;
  int64_t lastTimeDueMs_ = 0;
  bool timePosted_ = false;
};

}  // namespace solvanta::dvd
