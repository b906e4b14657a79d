#pragma once
// A GStreamer source for "vcd://<device>@<track>" locations: the MPEG stream
// of one Video CD or Super Video CD track read as raw Mode 2 sectors.
#include <functional>
#include <memory>

#include <QString>

#include "player/disc/vcd_sectors.h"

namespace solvanta {

// Registers the element "solvantavcdsrc" with the running media framework
// (once per process; starts the framework when needed), so that playbin
// opens "vcd" locations through it. False when it could not be registered.
bool RegisterVcdSource();

// How the element reaches a disc; tests put a fake disc in its place.
using SectorDeviceOpener = std::function<std::unique_ptr<SectorDevice>(const QString& device)>;
void SetVcdSourceDeviceOpener(SectorDeviceOpener opener);

}  // namespace solvanta
