// The pictures both benchmarks convert: raw I420 frames from a file named by
// OUTPUT_BENCH_FRAMES_DIR (frames_<w>x<h>.yuv, made by run-output-bench from
// decoded test streams), or a synthetic moving pattern without it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kovalmo::bench {

inline constexpr size_t kFrameCount = 8;

inline std::vector<std::vector<uint8_t>> LoadFrames(int width, int height) {
  const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2;
  std::vector<std::vector<uint8_t>> frames;
  if (const char* dir = std::getenv("OUTPUT_BENCH_FRAMES_DIR")) {
    const std::string file = std::string(dir) + "/frames_" + std::to_string(width) + "x" +
                             std::to_string(height) + ".yuv";
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> all{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
    for (size_t at = 0; at + frameBytes <= all.size() && frames.size() < kFrameCount;
         at += frameBytes) {
      frames.emplace_back(all.begin() + static_cast<ptrdiff_t>(at),
                          all.begin() + static_cast<ptrdiff_t>(at + frameBytes));
    }
    if (!frames.empty()) return frames;
  }
  uint32_t seed = 12345;
  for (size_t f = 0; f < kFrameCount; ++f) {
    std::vector<uint8_t> frame(frameBytes);
    for (size_t i = 0; i < frameBytes; ++i) {
      seed = seed * 1664525u + 1013904223u;
      frame[i] = static_cast<uint8_t>((i % static_cast<size_t>(width)) + f * 9 + (seed >> 29));
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace kovalmo::bench
