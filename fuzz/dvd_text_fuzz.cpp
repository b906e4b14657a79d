// Reads arbitrary bytes as VIDEO_TS.IFO and as a bare text-data table. Every
// string must come out as one clean line within the length cap, structure
// markers without text, and an unreadable language without strings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "player/dvd/info/disc_text.h"
#include "player/dvd/info/info_views.h"

namespace {

void Check(const solvanta::dvd::DiscText& text) {
  using namespace solvanta::dvd;
  for (const DiscTextLanguage& language : text.languages) {
    if (!language.readable && !language.strings.empty()) std::abort();
    for (const DiscTextString& s : language.strings) {
      if (s.kind <= 0x20 && !s.text.empty()) std::abort();
      if (s.text.size() > 4 * kMaxDiscTextChars) std::abort();
      for (const char c : s.text) {
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
      }
    }
  }
  const InfoMessage view = TextInfoMessage(text);
  if (view.caption.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  Check(solvanta::dvd::ParseDiscText(bytes));
  Check(solvanta::dvd::ParseTextDataTable(bytes));
  return 0;
}
