// The demultiplexer lives in decoder/demux/; this name stays until the
// element tests include it from there.
#pragma once

#include "decoder/demux/program_stream.h"
