// A small MPEG-1/MPEG-2 program stream demultiplexer (.mpg, .vob, .dat): it
// passes on the payload of the first video stream it meets and drops every
// other stream. Bytes between packs (CD-XA sector headers, damage) are
// skipped up to the next pack or packet start code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kovalmo {

class ProgramStreamDemuxer {
 public:
  using Output = std::function<void(std::span<const uint8_t>)>;

  explicit ProgramStreamDemuxer(Output output) : output_(std::move(output)) {}

  // Takes the next piece of the program stream.
  void Push(std::span<const uint8_t> data);
  // The stream ended: a packet cut short by the end passes on what it holds.
  void Finish();

 private:
  // Handles the unit at `pos`; returns the bytes used, or 0 when more input is needed.
  size_t Unit(size_t pos, bool final);
  void Video(const uint8_t* packet, size_t length);

  Output output_;
  std::vector<uint8_t> pending_;
  int videoStream_ = 0;  // stream id passed on (0xE0..0xEF), 0 before one is found
};

// True when `data` starts (after any leading bytes) with a pack start code
// rather than another start code.
bool LooksLikeProgramStream(std::span<const uint8_t> data);

}  // namespace kovalmo
