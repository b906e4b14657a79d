// The portable motion-compensation routines.
#pragma once

#include "decoder/dsp/mc.h"

namespace kovalmo {

const McTable& PortableMcTable();

}  // namespace kovalmo
