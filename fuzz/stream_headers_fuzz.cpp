// Feeds arbitrary bytes, cut into arbitrary pieces, through the unit scanner
// and every header parser.
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/bitstream.h"
#include "decoder/headers.h"
#include "decoder/scanner.h"

namespace {

// One object serves as both unit handler and caption sink, so captions found by HandleUserData
// come back to DeliverCaptionBlock here. state_ lives for one whole input: a header is parsed
// against whatever the earlier units left behind.
class ParseEverything : public kovalmo::UnitHandler, public kovalmo::CaptionSink {
 public:
  int HandleUnit(uint8_t code, std::span<const uint8_t> unit, uint8_t) override {
    switch (code) {
      case kovalmo::kSequenceHeaderCode: kovalmo::ParseSequenceHeader(state_, unit); break;
      case kovalmo::kExtensionCode: kovalmo::ParseExtension(state_, unit, quiet_); break;
      case kovalmo::kGroupCode: {
        kovalmo::GroupHeader g;
        kovalmo::ParseGroupHeader(unit, &g);
        break;
      }
      case kovalmo::kPictureStartCode: kovalmo::ParsePictureHeader(state_, unit); break;
      case kovalmo::kUserDataCode: kovalmo::HandleUserData(unit, this); break;
      default: {
        int pos = 0;
        // Stops at the first 13-bit value that is zero, or once pos reaches 480. That limit is not
        // tied to the unit's length, so a short unit can be asked for bits past its end.
        while (pos < 8 * 60 && kovalmo::ReadBits(unit, 13, pos) != 0) {
        }
      }
    }
    return code == kovalmo::kPictureStartCode ? 1 : 0;
  }
  void DeliverCaptionBlock(std::span<const uint8_t> block) override { total_ += block.size(); }

 private:
  kovalmo::StreamState state_;
  kovalmo::Diagnostics quiet_{nullptr};
  size_t total_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both seed bytes must exist, and size - 2 would wrap around for a smaller input.
  if (size < 2) return 0;
  // The first two bytes choose how the rest is cut into samples.
  uint32_t seed = static_cast<uint32_t>(data[0] << 8 | data[1]) | 1;
  std::span<const uint8_t> rest(data + 2, size - 2);
  kovalmo::DecoderContext scanner;
  ParseEverything handler;
  while (!rest.empty()) {
    // The cuts depend on the input alone, so a failing input replays identically.
    seed = seed * 1103515245u + 12345u;
    // The piece is 1 to 600 bytes, capped at what is left. The minimum of 1 guarantees progress,
    // and the cap keeps first() and subspan() in range.
    const size_t piece = std::min<size_t>(rest.size(), 1 + (seed >> 16) % 600);
    if ((seed >> 8) % 97 == 0) scanner.ResetScanner();  // a discontinuity drops the partial unit
    kovalmo::ScanUnits(scanner, handler, rest.first(piece));
    rest = rest.subspan(piece);
  }
  return 0;
}
