// Where the decoder core writes its two diagnostic lines. The defaults are the
// standard streams; a host may redirect them or pass an empty sink to silence them.
#pragma once

#include <functional>
#include <string_view>

namespace kovalmo {

enum class DiagnosticStream { Error, Output };

using DiagnosticSink = std::function<void(DiagnosticStream, std::string_view)>;

// Writes Error lines to stderr and Output lines to stdout.
DiagnosticSink StandardStreamsSink();

struct Diagnostics {
  DiagnosticSink sink = StandardStreamsSink();

  void Write(DiagnosticStream stream, std::string_view text) const {
    if (sink) sink(stream, text);
  }
};

}  // namespace kovalmo
