/*
 * Writes by length, because a string_view need not end in a null, and flushes after each write.
 */
#include "decoder/diagnostics.h"

#include <cstdio>

namespace kovalmo {

DiagnosticSink StandardStreamsSink() {
  return [](DiagnosticStream stream, std::string_view text) {
    std::FILE* out = stream == DiagnosticStream::Error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
  };
}

}  // namespace kovalmo
