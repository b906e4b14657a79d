#include "decoder/demux/program_stream.h"

#include <algorithm>

namespace kovalmo {
namespace {

constexpr uint8_t kPackCode = 0xBA;
constexpr uint8_t kProgramEndCode = 0xB9;

bool IsPrefix(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// Position of the next 00 00 01 followed by a system code (0xB9 and above)
// at or after `from`, or `size - 3` (keeping a possible partial prefix) when none.
size_t NextSystemCode(const uint8_t* data, size_t from, size_t size) {
  for (size_t i = from; i + 3 < size; ++i)
    if (IsPrefix(data + i) && data[i + 3] >= kProgramEndCode) return i;
  return size >= 3 ? std::max(from, size - 3) : from;
}

}  // namespace

bool LooksLikeProgramStream(std::span<const uint8_t> data) {
  for (size_t i = 0; i + 3 < data.size(); ++i)
    if (IsPrefix(data.data() + i)) return data[i + 3] == kPackCode;
  return false;
}

void ProgramStreamDemuxer::Push(std::span<const uint8_t> data) {
  pending_.insert(pending_.end(), data.begin(), data.end());
  size_t pos = 0;
  while (pos + 4 <= pending_.size()) {
    if (!IsPrefix(pending_.data() + pos) || pending_[pos + 3] < kProgramEndCode) {
      pos = NextSystemCode(pending_.data(), pos + 1, pending_.size());
      continue;
    }
    const size_t used = Unit(pos, false);
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(pos));
}

void ProgramStreamDemuxer::Finish() {
  if (pending_.size() >= 4 && IsPrefix(pending_.data()) && pending_[3] >= kProgramEndCode) Unit(0, true);
  pending_.clear();
}

size_t ProgramStreamDemuxer::Unit(size_t pos, bool final) {
  const uint8_t* p = pending_.data() + pos;
  const size_t available = pending_.size() - pos;
  const uint8_t code = p[3];
  if (code == kProgramEndCode) return 4;
  if (code == kPackCode) {
    if (available < 14) return final ? available : 0;
    size_t length = 4;
    if ((p[4] >> 6) == 1)
      length = 14 + (p[13] & 7u);  // MPEG-2 pack header and its stuffing
    else if ((p[4] >> 4) == 2)
      length = 12;  // MPEG-1 pack header
    if (available < length) return final ? available : 0;
    return length;
  }
  // System header and PES packets carry their length.
  if (available < 6) return final ? available : 0;
  const size_t length = 6 + (static_cast<size_t>(p[4]) << 8 | p[5]);
  if (available < length && !final) return 0;
  const size_t have = std::min(length, available);
  if (code >= 0xE0 && code <= 0xEF) {
    if (videoStream_ == 0) videoStream_ = code;
    if (code == videoStream_) Video(p, have);
  }
  return have;
}

void ProgramStreamDemuxer::Video(const uint8_t* packet, size_t length) {
  size_t at = 6;
  if (length > 8 && (packet[6] >> 6) == 2) {
    at = 9 + packet[8];  // MPEG-2 PES header
  } else {
    while (at < length && packet[at] == 0xFF && at < 6 + 16) ++at;  // stuffing
    if (at < length && (packet[at] >> 6) == 1) at += 2;              // STD buffer size
    if (at < length) {
      const uint8_t flags = packet[at] >> 4;
      at += flags == 2 ? 5 : flags == 3 ? 10 : 1;  // PTS, PTS and DTS, or none
    }
  }
  if (at < length) output_(std::span<const uint8_t>(packet + at, length - at));
}

}  // namespace kovalmo
