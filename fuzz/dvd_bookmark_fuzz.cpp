// Reads arbitrary bytes as a DVD bookmark record. A record that is accepted
// must hold only valid fields and be exactly what the writer makes of them.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "player/dvd/bookmark/bookmark.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvanta::dvd;
  const std::span<const uint8_t> bytes(data, size);
  DvdBookmark bookmark;
  if (!DecodeBookmark(bytes, &bookmark)) return 0;
  if (!IsValidBookmark(bookmark)) std::abort();
  const std::vector<uint8_t> written = EncodeBookmark(bookmark);
  if (written.size() != size || !std::equal(written.begin(), written.end(), bytes.begin())) std::abort();
  return 0;
}
