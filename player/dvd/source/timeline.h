// One continuous time line over a disc's VOBUs. Each cell (and each VOB
// file) counts its presentation times from its own origin; every VOBU whose
// start does not follow on from the previous one's end is moved so that it
// does: to the end of the previous VOBU's last picture where that is known,
// since authoring tools may write a VOBU end time past it. Times are 90 kHz
// ticks.
#pragma once

#include <cstdint>
#include <optional>

namespace solvanta::dvd {

class Timeline {
 public:
  // A VOBU with its navigation pack's start and end times; true when it was
  // re-anchored (the offset changed).
  bool OnVobu(uint32_t start, uint32_t end) {
    bool moved = false;
    if (!expected_) {
      offset_ = 0;
    } else if (static_cast<int64_t>(start) + offset_ != *expected_) {
      offset_ = pictureEnd_.value_or(*expected_) - static_cast<int64_t>(start);
      moved = true;
    }
    pictureEnd_.reset();
    // A VOBU that claims to end before it starts (a broken navigation pack)
    // still moves the line on by nothing rather than backwards.
    const int64_t length = end > start ? static_cast<int64_t>(end - start) : 0;
    expected_ = static_cast<int64_t>(start) + offset_ + length;
    return moved;
  }

  // The picture held for `ticks` longer than its VOBU lasted: what follows
  // starts that much later.
  void Hold(int64_t ticks) {
    if (expected_ && ticks > 0) *expected_ += ticks;
    pictureEnd_.reset();
  }

  // The last picture of the VOBU read last ends at `end` (its own times).
  // A VOBU that does not follow on starts there, when that lies less than
  // `frame` before the VOBU's end time (further before it, the picture
  // that ends last had no time of its own).
  void PicturesEndAt(int64_t end, int64_t frame) {
    const int64_t mapped = end + offset_;
    if (expected_ && mapped <= *expected_ && *expected_ - mapped < frame) pictureEnd_ = mapped;
  }

  // Scanning: the next VOBU starts at `next` on the line, whatever its own
  // times say.
  void SetExpectedNext(int64_t next) {
    expected_ = next;
    pictureEnd_.reset();
  }

  int64_t Map(int64_t pts) const { return pts + offset_; }
  int64_t offset() const { return offset_; }
  std::optional<int64_t> expectedNext() const { return expected_; }

 private:
  int64_t offset_ = 0;
  std::optional<int64_t> expected_;
  std::optional<int64_t> pictureEnd_;  // on the line
};

}  // namespace solvanta::dvd
