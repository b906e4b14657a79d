/*
 * Turns the reader's navigation events into player events and carries them to the user-interface
 * thread. Observe compares the navigator's position with the last one it reported, and Post stamps
 * each difference with the time its picture should appear. These times never decrease between
 * channel hops, so the queue can look at its first event alone. Take hands out what is due, while
 * a hop makes everything queued due at once.
 */
#include "player/dvd/engine/dvd_events.h"

#include <algorithm>

namespace solvanta::dvd {

// One byte for each field: 1 h, 2 min, 3 s and frame 4 give 0x04030201. Clamping keeps a large
// value from spilling into the next field.
uint32_t Hmsf::Packed() const {
  auto byte = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return byte(hours) | byte(minutes) << 8 | byte(seconds) << 16 | byte(frames) << 24;
}

Hmsf Hmsf::FromPacked(uint32_t packed) {
  return {static_cast<int>(packed & 0xff), static_cast<int>((packed >> 8) & 0xff),
          static_cast<int>((packed >> 16) & 0xff), static_cast<int>(packed >> 24)};
}

// For example, 5445000 ticks are 60.5 seconds, giving 0:01:00 and frame 45000 * 30 / 90000 = 15.
// Negative times count as 0.
Hmsf Hmsf::FromTime90k(int64_t time90k) {
  const int64_t t = std::max<int64_t>(time90k, 0);
  const int64_t total = t / 90000;
  Hmsf h;
  h.hours = static_cast<int>(std::min<int64_t>(total / 3600, 255));
  h.minutes = static_cast<int>(total / 60 % 60);
  h.seconds = static_cast<int>(total % 60);
  h.frames = static_cast<int>(t % 90000 * 30 / 90000);
  return h;
}

// Set this before the first Post: an event posted earlier counts as announced, and the new
// function is not called until Take has found the queue empty.
void DvdEventQueue::SetWake(std::function<void()> wake) {
  std::lock_guard guard(lock_);
  wake_ = std::move(wake);
}

void DvdEventQueue::Post(DvdEvent event) {
  std::function<void()> wake;
  {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
    if (wakePending_) return;
    wakePending_ = true;
    wake = wake_;
  }
  // Called after the lock is released, so the function may use the queue itself without deadlock.
  if (wake) wake();
}

// The wake flag is cleared only when the queue is empty. While an event is merely not due, new
// posts stay silent and the caller must return by itself: due at 1500 and now 1200 gives a wait of
// 300. On an empty queue waitMs is not written.
bool DvdEventQueue::Take(DvdEvent& event, int64_t nowMs, int64_t* waitMs) {
  std::lock_guard guard(lock_);
  if (events_.empty()) {
    wakePending_ = false;
    return false;
  }
  if (events_.front().dueMs > nowMs) {
    if (waitMs) *waitMs = events_.front().dueMs - nowMs;
    return false;
  }
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void DvdEventQueue::MakeAllDue() {
  std::lock_guard guard(lock_);
  for (DvdEvent& e : events_) e.dueMs = 0;
}

void DvdEventQueue::Clear() {
  std::lock_guard guard(lock_);
  events_.clear();
}

NavEventTranslator::NavEventTranslator(Navigator& navigator, DvdEventQueue& queue,
                                       std::function<int64_t()> nowMs, std::function<int64_t()> delayMs)
    : navigator_(navigator), queue_(queue), nowMs_(std::move(nowMs)), delayMs_(std::move(delayMs)) {}

void NavEventTranslator::Reset() {
  domain_ = Domain::None;
  title_ = 0;
  chapter_ = 0;
  inStill_ = false;
  // No real time equals -1, so the first time read is seen as a change.
  lastTimeSeconds_ = -1;
  lastDueMs_ = 0;
  lastTimeDueMs_ = 0;
  timePosted_ = false;
}

int64_t NavEventTranslator::NextDue() const {
  // Never before an earlier event: the queue stays in disc order.
  const int64_t delay = delayMs_ ? std::max<int64_t>(delayMs_(), 0) : 0;
  // With the last event due at 5000, now 4600 and a delay of 300, the result is 5000 and not 4900.
  return std::max(lastDueMs_, Now() + delay);
}

void NavEventTranslator::Post(int code, int64_t param1, int64_t param2) {
  lastDueMs_ = NextDue();
  queue_.Post({code, param1, param2, {}, lastDueMs_});
}

void NavEventTranslator::Observe(const NavEvent& event) {
  using K = NavEvent::Kind;
  if (event.kind == K::StillFrame) {
    // Later still frames of the same still post nothing more.
    if (!inStill_) {
      inStill_ = true;
      // param1 1: the user may end this still (no buttons wait for a choice).
      const int64_t skippable = navigator_.CurrentButton() == 0 ? 1 : 0;
      const int64_t seconds = event.still.seconds >= kInfiniteStill ? int64_t{0xFFFFFFFF} : event.still.seconds;
      Post(kEventStillOn, skippable, seconds);
    }
    return;
  }
  if (event.kind == K::HopChannel) {
    // Done before anything is posted for the hop itself. Clearing the last due time keeps new
    // events from waiting behind pictures that were dropped.
    queue_.MakeAllDue();
    lastDueMs_ = 0;
    lastTimeDueMs_ = 0;
  }
  switch (event.kind) {
    case K::NavPacket:
    case K::CellChange:
    case K::VtsChange:
    case K::HopChannel:
    case K::Stop:
      // Posted before the position is followed, so the player hears that the still ended before it
      // hears of a new domain, title or chapter.
      if (inStill_) {
        inStill_ = false;
        Post(kEventStillOff, 0);
      }
      break;
    default: break;
  }
  switch (event.kind) {
    case K::VtsChange:
    case K::CellChange: FollowPosition(false); break;
    case K::NavPacket: FollowPosition(true); break;
    case K::Stop:
      if (domain_ != Domain::Stop) {
        domain_ = Domain::Stop;
        Post(kEventDomainChange, static_cast<int64_t>(Domain::Stop));
      }
      break;
    case K::NoFirstPlay: {
      // Answered here, before the reader asks for the next block: with
      // nothing chosen it would find the disc's end and stop.
      const NavStatus status = navigator_.PlayTitle(1);
      Post(kEventNoFirstPlay, static_cast<int64_t>(status));
      break;
    }
    default: break;
  }
}

// Posts changes from the widest to the narrowest: domain, title, chapter, time. An unknown domain
// keeps the last one, and title_ survives a visit to a menu, so returning to the same title does
// not announce it again.
void NavEventTranslator::FollowPosition(bool withTime) {
  const PlaybackPosition pos = navigator_.Position();
  if (pos.domain != domain_ && pos.domain != Domain::None) {
    domain_ = pos.domain;
    Post(kEventDomainChange, static_cast<int64_t>(pos.domain));
  }
  if (pos.domain != Domain::Title || pos.title <= 0) return;
  if (pos.title != title_) {
    title_ = pos.title;
    // Chapter and time start afresh, so moving from chapter 1 of one title to chapter 1 of another
    // still reports the chapter.
    chapter_ = 0;
    lastTimeSeconds_ = -1;
    Post(kEventTitleChange, pos.title);
  }
  if (pos.chapter > 0 && pos.chapter != chapter_) {
    chapter_ = pos.chapter;
    Post(kEventChapterStart, pos.chapter);
  }
  if (!withTime) return;
  const Hmsf time = Hmsf::FromTime90k(pos.time90k);
  if (time.TotalSeconds() == lastTimeSeconds_) return;
  // A few times a second of what is shown at most, however fast the disc is
  // read (after a jump) or run through (scans).
  const int64_t due = NextDue();
  // Times due at 1000 and 1200 are 200 ms apart, so the second is skipped. The stored second stays
  // unchanged then, which lets the next NAV pack try again.
  if (timePosted_ && due - lastTimeDueMs_ < kTimeIntervalMs) return;
  timePosted_ = true;
  lastTimeDueMs_ = due;
  lastTimeSeconds_ = time.TotalSeconds();
  Post(kEventCurrentTime, time.Packed());
}

}  // namespace solvanta::dvd
