#pragma once
// Pins the video views' drawing surface for one scope. The automatic choice
// comes back also when a failed assertion leaves the test early, so that a
// failure does not change how the tests after it draw.
#include <optional>

#include "player/playback/video/picture_views.h"

namespace solvanta::testing {

class ScopedSurfaceKind {
 public:
  explicit ScopedSurfaceKind(SurfaceKind kind) { OverrideSurfaceKind(kind); }
  ~ScopedSurfaceKind() { OverrideSurfaceKind(std::nullopt); }
  ScopedSurfaceKind(const ScopedSurfaceKind&) = delete;
  ScopedSurfaceKind& operator=(const ScopedSurfaceKind&) = delete;
};

}  // namespace solvanta::testing
