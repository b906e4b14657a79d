// What the DVD pipeline tests measure at their appsinks: pictures and
// sound as they came out, the tone heard, the level of a channel, how much
// two pictures differ in a rectangle.
#pragma once

#include <gst/gst.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace solvanta::dvd {

struct Sample {
  GstClockTime pts;
  GstClockTime duration;
  std::vector<uint8_t> data;
};

// The tone's frequency in one second of interleaved stereo S16 from `from`.
inline double ToneAt(const std::vector<Sample>& audio, GstClockTime from) {
  std::vector<int16_t> left;
  for (const Sample& s : audio) {
    if (s.pts < from || s.pts >= from + GST_SECOND) continue;
    for (std::size_t i = 0; i + 3 < s.data.size(); i += 4) {
      int16_t v;
      std::memcpy(&v, &s.data[i], 2);
      left.push_back(v);
    }
  }
  int crossings = 0;
  for (std::size_t i = 1; i < left.size(); ++i)
    if ((left[i - 1] < 0) != (left[i] < 0)) ++crossings;
  return left.empty() ? 0 : crossings / 2.0 * 48000.0 / static_cast<double>(left.size());
}

// Mean absolute luma difference of two YUY2 pictures inside a rectangle.
inline double LumaDifference(const Sample& a, const Sample& b, int x0, int y0, int x1, int y1) {
  constexpr int kStride = 720 * 2;
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * kStride + 2 * x);
      sum += std::abs(int{a.data[at]} - int{b.data[at]});
      ++n;
    }
  return sum / n;
}

// Mean absolute sample of one channel (0 left, 1 right) of interleaved
// stereo S16 from `from` to `to`.
inline double Level(const std::vector<Sample>& audio, int channel, GstClockTime from, GstClockTime to) {
  double sum = 0;
  std::size_t n = 0;
  for (const Sample& s : audio) {
    if (s.pts < from || s.pts >= to) continue;
    for (std::size_t i = static_cast<std::size_t>(channel) * 2; i + 1 < s.data.size(); i += 4) {
      int16_t v;
      std::memcpy(&v, &s.data[i], 2);
      sum += std::abs(static_cast<double>(v));
      ++n;
    }
  }
  return n ? sum / static_cast<double>(n) : 0;
}

}  // namespace solvanta::dvd
