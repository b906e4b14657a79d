// Navigator events for the DVD engine: the codes and parameters the player
// handles (numbered as the platform's DVD event codes), a queue that the
// source's task fills and the user-interface thread drains, and the
// translator that turns the reader's navigation events into them.
#pragma once

#include <cstdint>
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
  kEventNoFirstPlay = 0x10F,
  kEventParentalLevelChange = 0x111,
  kEventCurrentTime = 0x11A,
};

struct DvdEvent {
  int code = 0;
  int64_t param1 = 0;
  int64_t param2 = 0;
  std::string text;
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

// Any thread posts; the UI thread takes. `wake` runs once for each batch
// (when the first event arrives after the queue was found empty).
class DvdEventQueue {
 public:
  void SetWake(std::function<void()> wake);
  void Post(DvdEvent event);
  // False when the queue is empty; the next Post wakes again.
  bool Take(DvdEvent& event);

 private:
  std::mutex lock_;
  std::deque<DvdEvent> events_;
  std::function<void()> wake_;
  bool wakePending_ = false;
};

// Follows the reader's navigation events (on the source's task) and posts
// the engine's events: domain, title and chapter as the navigator's position
// changes, stills, a disc without a first-play chain, and the time at most
// every `timeIntervalMs` while a title plays.
class NavEventTranslator {
 public:
  static constexpr int64_t kTimeIntervalMs = 250;
  // `nowMs` is a monotonic clock in milliseconds (tests step it).
  NavEventTranslator(Navigator& navigator, DvdEventQueue& queue, std::function<int64_t()> nowMs);

  void Observe(const NavEvent& event);

 private:
  void FollowPosition(bool withTime);

  Navigator& navigator_;
  DvdEventQueue& queue_;
  std::function<int64_t()> nowMs_;
  Domain domain_ = Domain::None;
  int title_ = 0;
  int chapter_ = 0;
  bool inStill_ = false;
  int64_t lastTimeSeconds_ = -1;
  int64_t lastPollMs_ = 0;
  bool polled_ = false;
};

}  // namespace solvanta::dvd
