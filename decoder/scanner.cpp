#include "decoder/scanner.h"

#include <algorithm>
#include <cstring>

namespace kovalmo {
namespace {

constexpr uint32_t kNothingSeen = 0xFFFFFF00;
constexpr uint32_t kPrefixSeen = 0x100;

// Index in [pos, limit) of the first byte that follows a complete 00 00 01
// prefix (a start-code value byte), or `limit`. The first three positions
// depend on bytes of earlier calls, which only the shift register knows.
size_t FindCodeByte(const uint8_t* data, size_t pos, size_t limit, uint32_t shift) {
  size_t i = pos;
  for (; i < limit && i < pos + 3; ++i) {
    if (shift == kPrefixSeen) return i;
    shift = (shift | data[i]) << 8;
  }
  // From here on the prefix lies within data[pos..]: look for its 01.
  size_t from = i - 1;
  while (from + 1 < limit) {
    const void* hit = std::memchr(data + from, 0x01, limit - 1 - from);
    if (!hit) break;
    const size_t p = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[p - 1] == 0 && data[p - 2] == 0) return p + 1;
    from = p + 1;
  }
  return limit;
}

uint32_t ShiftAfter(const uint8_t* data, size_t pos, size_t end, uint32_t shift) {
  if (end - pos >= 3)
    return static_cast<uint32_t>(data[end - 3]) << 24 | static_cast<uint32_t>(data[end - 2]) << 16 |
           static_cast<uint32_t>(data[end - 1]) << 8;
  for (size_t i = pos; i < end; ++i) shift = (shift | data[i]) << 8;
  return shift;
}

int HandOver(DecoderContext& ctx, UnitHandler& handler, uint8_t finishedCode) {
  const size_t length = ctx.writePos;
  std::memset(ctx.unitBuffer.data() + length, 0, kUnitPadding);
  ctx.writePos = 0;
  return handler.HandleUnit(finishedCode, std::span<const uint8_t>(ctx.unitBuffer.data(), length),
                            ctx.unitCode);
}

}  // namespace

void DecoderContext::ResetScanner() {
  startCodeShift = kNothingSeen;
  unitCode = kNoUnitCode;
  writePos = 0;
}

int FinishUnit(DecoderContext& ctx, UnitHandler& handler, uint8_t nextCode) {
  const uint8_t finished = ctx.unitCode;
  ctx.unitCode = nextCode;
  const int completed = HandOver(ctx, handler, finished);
  ctx.ResetScanner();
  return completed;
}

int ScanUnits(DecoderContext& ctx, UnitHandler& handler, std::span<const uint8_t> input) {
  const uint8_t* data = input.data();
  const size_t length = input.size();
  size_t pos = 0;
  int completed = 0;
  auto startCode = [&](size_t at) {
    const uint8_t finished = ctx.unitCode;
    ctx.unitCode = data[at];
    ctx.startCodeShift = kNothingSeen;
    pos = at + 1;
    completed += HandOver(ctx, handler, finished);
  };
  // The shift register survives a cut, so a start code whose prefix ends the
  // cut unit is still found.
  auto cut = [&] {
    const uint8_t finished = ctx.unitCode;
    ctx.unitCode = kNoUnitCode;
    completed += HandOver(ctx, handler, finished);
  };

  while (pos < length) {
    if (ctx.writePos == kUnitBufferSize) {
      // Buffer full: a start code completed by its last bytes still closes
      // the unit whole; otherwise the unit is handed over cut.
      if (ctx.startCodeShift == kPrefixSeen)
        startCode(pos);
      else
        cut();
      continue;
    }
    const size_t limit = pos + std::min(kUnitBufferSize - ctx.writePos, length - pos);
    const size_t code = FindCodeByte(data, pos, limit, ctx.startCodeShift);
    std::memcpy(ctx.unitBuffer.data() + ctx.writePos, data + pos, code - pos);
    ctx.writePos += code - pos;
    ctx.startCodeShift = ShiftAfter(data, pos, code, ctx.startCodeShift);
    pos = code;
    if (code < limit) startCode(code);
  }
  return completed;
}

}  // namespace kovalmo
