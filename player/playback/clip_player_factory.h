#pragma once
// How the main window makes the clip engine.
#include <memory>

#include "player/shell/engine_api.h"

namespace solvanta {

// Makes the clip engine; `fullScreen` is its full-screen preference on
// creation. The engine reaches the main window only through `host`, which
// must outlive it.
std::unique_ptr<ClipEngine> CreateClipPlayer(EngineHost& host, bool fullScreen);

}  // namespace solvanta
