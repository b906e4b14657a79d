// Reads arbitrary bytes as a run of DVD caption user-data blocks (each byte
// 0xB2 after 00 00 01 starts the next) and plays their field 1 byte pairs
// through the CC1 decoder, drawing the screen as markup after every change.
// Traps when a block gives more pairs than it holds or the markup loses the
// screen's shape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "player/dvd/captions/caption_markup.h"
#include "player/dvd/captions/cea608_decoder.h"
#include "player/dvd/captions/dvd_caption_data.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Where the next user-data start code begins at or after `from`.
size_t NextBlock(std::span<const uint8_t> bytes, size_t from) {
  for (size_t i = from; i + 4 <= bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB2) return i;
  return bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvanta::captions;
  const std::span<const uint8_t> bytes(data, size);
  Cea608Decoder decoder;
  // Bytes before the first start code form a block of their own ("CC" first).
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t next = NextBlock(bytes, at + 1);
    const std::span<const uint8_t> block = bytes.subspan(at, next - at);
    const std::vector<BytePair> pairs = FieldOnePairs(block);
    Check(pairs.size() * 3 <= block.size());
    for (const BytePair& pair : pairs) {
      if (!decoder.Decode(pair.first, pair.second)) continue;
      const std::string markup = CaptionMarkup(decoder.Displayed());
      Check(markup.empty() == decoder.Displayed().Empty());
      Check(std::count(markup.begin(), markup.end(), '\n') <= kCaptionRows);
    }
    at = next;
  }
  for (int row = 0; row < kCaptionRows; ++row) Check(decoder.Displayed().RowText(row).size() <= 4 * kCaptionColumns);
  return 0;
}
