/*
 * Reads the delivery tick from a monotonic clock; the 32-bit cast makes it wrap.
 */
#include "decoder/delivery.h"

#include <chrono>

namespace kovalmo {

uint32_t StampingSink::TickCount() const {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace kovalmo
