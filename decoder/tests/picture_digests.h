// Digests of every delivered picture: its coded planes (decoded or not, so
// that samples left from earlier pictures count too), its field-DCT map and
// count and display index. Equal digests mean equal output.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "decoder/decoder.h"

namespace kovalmo::testing {

// FNV-1a over bytes added in pieces.
struct Fnv1a {
  uint64_t h = 1469598103934665603ull;
  void Add(std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  }
};

class DigestSink : public StampingSink {
 public:
  std::vector<uint64_t> digests;

 protected:
  int DeliverPicture(DecodedPicture& p) override {
    Fnv1a digest;
    const size_t luma = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    digest.Add({p.planes[0], luma + luma / 2});
    digest.Add(p.fieldDctMap);
    const uint32_t extra[] = {static_cast<uint32_t>(p.fieldDctCount), p.displayIndex};
    digest.Add({reinterpret_cast<const uint8_t*>(extra), sizeof extra});
    digests.push_back(digest.h);
    return 0;
  }
};

// Decodes `stream` fed in pieces of `chunk` bytes with `threads` slice threads.
inline std::vector<uint64_t> DecodeDigests(std::span<const uint8_t> stream, int threads, uint32_t cpuFlags = 0,
                                           size_t chunk = 1 << 16) {
  Decoder decoder(cpuFlags, threads);
  DigestSink sink;
  decoder.SetPictureSink(&sink);
  decoder.SetDiagnostics(nullptr);
  for (size_t at = 0; at < stream.size(); at += chunk) decoder.Feed(stream.subspan(at, std::min(chunk, stream.size() - at)));
  decoder.Flush();
  return sink.digests;
}

}  // namespace kovalmo::testing
