/*
 * Keeps command ranges that do not overlap, keyed by first number, so one lookup finds the only
 * range that can hold a command.
 */
#include "player/shell/command_dispatcher.h"

namespace solvanta {

void CCommandDispatcher::AddRange(int first, int last, Handler handler) {
  // Drop whatever the new range covers, then add it.
  for (auto it = ranges_.begin(); it != ranges_.end();) {
    const bool overlaps = it->first <= last && it->second.last >= first;
    it = overlaps ? ranges_.erase(it) : std::next(it);
  }
  ranges_[first] = Range{last, std::move(handler)};
}

bool CCommandDispatcher::Dispatch(int command) const {
  // With 10..12 and 20..25 stored, 15 steps back to 10..12 and is refused for being above 12.
  auto it = ranges_.upper_bound(command);
  if (it == ranges_.begin()) return false;
  --it;
  if (command > it->second.last) return false;
  it->second.handler(command);
  return true;
}

}  // namespace solvanta
