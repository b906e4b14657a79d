// The navigator over libdvdnav's virtual machine, with what libdvdnav lacks
// (stream selection, restrictions, stream data) built from the IFOs.
#pragma once

#include <memory>
#include <string>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {

std::unique_ptr<Navigator> OpenDvdnavNavigator(const std::string& folder, std::string* error);

}  // namespace solvanta::dvd
