// Plays a disc title by title over libdvdread, without the DVD virtual
// machine: title -> chapters -> cells -> VOBU blocks. For discs that
// libdvdnav cannot start (no first-play chain and no menus).
#pragma once

#include <memory>
#include <string>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {

std::unique_ptr<Navigator> OpenTitleReader(const std::string& folder, std::string* error);

}  // namespace solvanta::dvd
