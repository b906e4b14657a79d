// The unit scanner: splits an MPEG video elementary stream, fed in arbitrary
// pieces, into start-code units and hands each completed unit to a handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kovalmo {

inline constexpr size_t kUnitBufferSize = 0x38000;  // 229,376 bytes
// Zero bytes written behind every unit before it is handed over, so that the
// bit window may read ahead of a unit's end (and past a cut unit, which has no
// closing 00 00 01) without leaving the buffer.
inline constexpr size_t kUnitPadding = 256;
// Code of the unit before the first start code, after a reset, or after a cut.
inline constexpr uint8_t kNoUnitCode = 0xB4;

struct DecoderContext {
  // Scanner
  uint32_t startCodeShift = 0xFFFFFF00;  // last three bytes; 0x100 = 00 00 01
  uint8_t unitCode = kNoUnitCode;        // code of the unit being collected
  std::vector<uint8_t> unitBuffer = std::vector<uint8_t>(kUnitBufferSize + kUnitPadding);
  size_t writePos = 0;
  uint8_t resetRequest = 0;
  int64_t runningPts = 0;   // 100 ns
  int64_t arrivalTime = 0;  // 100 ns

  // Decode loop
  uint32_t cpuFlags = 0;
  bool waitingForSequence = true;
  bool waitingForPicture = false;
  bool pictureInProgress = false;
  bool skipThisPicture = false;
  int skipCount = 0;
  uint32_t pictureCounter = 0;

  // Start state of the scanner: nothing seen, no unit collected.
  void ResetScanner();
};

class UnitHandler {
 public:
  virtual ~UnitHandler() = default;
  // One completed unit: `code` is its start-code value and `unit` the bytes
  // after that value, ending with the 00 00 01 of the next start code unless
  // the unit was cut. `ctx.unitCode` already holds the code of the next unit.
  // Returns 1 when the unit completed a picture, else 0.
  virtual int HandleUnit(DecoderContext& ctx, uint8_t code, std::span<const uint8_t> unit) = 0;
};

// Feeds one input sample. `startTime` (100 ns, 0 = none) becomes the running
// time; `discontinuity` drops the partial unit and makes the decoder wait for
// the next picture header. Returns the number of completed pictures.
int FeedInput(DecoderContext& ctx, UnitHandler& handler, std::span<const uint8_t> data,
              int64_t startTime, int64_t arrivalTime, int discontinuity);

}  // namespace kovalmo
