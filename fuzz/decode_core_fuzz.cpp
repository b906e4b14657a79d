// Feeds arbitrary bytes through the whole decoder core (scanner, headers,
// slices, kernels, picture store, display order) and reads every delivered
// picture, cut into arbitrary pieces, with discontinuities and a flush; some
// inputs also go through a decoder with two slice threads, which must deliver
// the same pictures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/decoder.h"
#include "decoder/demux/program_stream.h"

namespace {

class ReadingSink : public kovalmo::StampingSink {
 public:
  uint32_t sum = 0;
  uint32_t lateSeed = 0;
  bool wholePlanes = false;  // also hash every visible sample

 protected:
  int DeliverPicture(kovalmo::DecodedPicture& p) override {
    // The first and last visible row of every plane, as the output conversion reads them.
    const int chromaWidth = (p.visibleWidth + 1) / 2;
    const int chromaHeight = (p.visibleHeight + 1) / 2;
    for (const int y : {0, p.visibleHeight - 1})
      for (int x = 0; x < p.visibleWidth; ++x) sum += p.planes[0][y * p.width + x];
    for (int plane = 1; plane < 3; ++plane)
      for (const int y : {0, chromaHeight - 1})
        for (int x = 0; x < chromaWidth; ++x) sum += p.planes[plane][y * (p.width / 2) + x];
    if (wholePlanes) {
      for (int y = 0; y < p.visibleHeight; ++y)
        for (int x = 0; x < p.visibleWidth; ++x) sum = sum * 31 + p.planes[0][y * p.width + x];
      for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < chromaHeight; ++y)
          for (int x = 0; x < chromaWidth; ++x) sum = sum * 31 + p.planes[plane][y * (p.width / 2) + x];
    }
    // Late counts from -1 to 5 exercise skipping; they depend on the input only.
    return static_cast<int>((p.displayIndex * 5 + lateSeed) % 7) - 1;
  }
};

// Decodes `rest` cut into pieces chosen by `seed`; returns the sink's sum.
uint32_t Decode(kovalmo::Decoder& decoder, ReadingSink& sink, uint32_t flags, bool program, bool wholePlanes,
                uint32_t seed, std::span<const uint8_t> rest) {
  decoder.InitDecoder(flags);
  decoder.SetPictureSink(&sink);
  decoder.SetDiagnostics(nullptr);
  sink.sum = 0;
  sink.lateSeed = seed;
  sink.wholePlanes = wholePlanes;
  kovalmo::ProgramStreamDemuxer demuxer([&](std::span<const uint8_t> payload) { decoder.Feed(payload); });
  while (!rest.empty()) {
    seed = seed * 1103515245u + 12345u;
    const size_t piece = std::min<size_t>(rest.size(), 1 + (seed >> 16) % 4000);
    if (program)
      demuxer.Push(rest.first(piece));
    else
      decoder.Feed(rest.first(piece), seed & 0xFF, 0, (seed >> 8) % 61 == 0);
    rest = rest.subspan(piece);
  }
  demuxer.Finish();
  decoder.Flush();
  return sink.sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // First byte: CPU variant, whether the input is a program stream, and
  // whether a decoder with two slice threads must deliver the same pictures;
  // the next two choose how the rest is cut into samples.
  static constexpr uint32_t kFlags[] = {0, 1, 2, 5};
  const uint32_t flags = kFlags[data[0] & 3];
  const bool program = data[0] & 4;
  const bool compareThreads = data[0] & 8;
  const uint32_t seed = static_cast<uint32_t>(data[1] << 8 | data[2]) | 1;
  const std::span<const uint8_t> rest(data + 3, size - 3);

  if (compareThreads) {
    // Fresh decoders, so that samples left in their records by earlier
    // inputs are the same for both.
    kovalmo::Decoder single(0);
    kovalmo::Decoder threaded(0, 2);
    ReadingSink singleSink;
    ReadingSink threadedSink;
    if (Decode(single, singleSink, flags, program, true, seed, rest) !=
        Decode(threaded, threadedSink, flags, program, true, seed, rest))
      __builtin_trap();
    return 0;
  }
  // One decoder for every other input, so that its picture store is allocated once.
  static kovalmo::Decoder decoder(0);
  static ReadingSink sink;
  Decode(decoder, sink, flags, program, false, seed, rest);
  return 0;
}
