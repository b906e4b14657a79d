#pragma once
// The DVD engine as the program builds it: the navigator over the disc, the
// DVD pipeline through Kovalmo, the DVD video window and modal boxes.
#include <memory>

#include "player/dvd/engine/dvd_player.h"
#include "player/shell/engine_api.h"

namespace solvanta {

// The parts of the program's DVD engine (the media framework is started and
// Kovalmo's plugin loaded first).
CDvdPlayer::Parts MakeDvdPlayerParts();
std::unique_ptr<DvdEngine> CreateDvdPlayer(EngineHost& host);

}  // namespace solvanta
