// The unit scanner: splits an MPEG video elementary stream, fed in arbitrary
// pieces, into start-code units and hands each completed unit to a handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decoder/start_codes.h"

namespace kovalmo {

inline constexpr size_t kUnitBufferSize = 0x38000;  // 229,376 bytes
// Zero bytes written behind every unit before it is handed over, so that the
// bit window may read ahead of a unit's end (and past a cut unit, which has no
// closing 00 00 01) without leaving the buffer.
inline constexpr size_t kUnitPadding = 256;
// Code of the unit before the first start code, after a reset, or after a
// cut: the sequence error code, which no handler acts on.
inline constexpr uint8_t kNoUnitCode = kSequenceErrorCode;

// DecoderContext: the scanner's state between input samples, one per decoder.
struct DecoderContext {
  uint32_t startCodeShift = 0xFFFFFF00;  // last three bytes; 0x100 = 00 00 01
  uint8_t unitCode = kNoUnitCode;        // code of the unit being collected
  std::vector<uint8_t> unitBuffer = std::vector<uint8_t>(kUnitBufferSize + kUnitPadding);
  size_t writePos = 0;

  // Start state: nothing seen, no unit collected (a partial unit is dropped).
  void ResetScanner();
};

class UnitHandler {
 public:
  virtual ~UnitHandler() = default;
  // One completed unit: `code` is its start-code value and `unit` the bytes
  // after that value, ending with the 00 00 01 of the next start code unless
  // the unit was cut; `nextCode` is the code of the unit that follows
  // (kNoUnitCode after a cut). Returns 1 when the unit completed a picture, else 0.
  virtual int HandleUnit(uint8_t code, std::span<const uint8_t> unit, uint8_t nextCode) = 0;
};

// Scans one input sample, handing over every unit it completes. Returns the
// number of completed pictures.
int ScanUnits(DecoderContext& ctx, UnitHandler& handler, std::span<const uint8_t> data);

// Hands over the unit being collected as if a unit of `nextCode` followed it,
// and resets the scanner. Returns what the handler returned.
int FinishUnit(DecoderContext& ctx, UnitHandler& handler, uint8_t nextCode);

}  // namespace kovalmo
