// Accuracy of an inverse transform against a double-precision IDCT, measured
// the way IEEE 1180-1990 prescribes: random pixel blocks in [-L, H], a double
// forward DCT rounded and clipped to [-2048, 2047], and the per-pixel peak,
// mean and mean square error of the tested transform over 10000 blocks for
// each range and sign. Used by the accuracy test and the figures in bench/.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>

#include "decoder/dsp/idct_portable.h"
#include "decoder/dsp/idct_rowcol.h"

namespace kovalmo::ieee1180 {


using Matrix = std::array<double, 64>;
using Result = std::array<int, 64>;
using Transform = std::function<Result(const std::array<int16_t, 64>&)>;

// The random generator given with the standard.
class Ieee1180Random {
 public:
  int Next(int low, int high) {
    state_ = state_ * 1103515245u + 12345u;
    const double x = static_cast<double>(state_ & 0x7ffffffeu) / static_cast<double>(0x7fffffff);
    return static_cast<int>(x * (low + high + 1)) - low;
  }

 private:
  uint32_t state_ = 1;
};

// c[u][x] = C(u)/2 * cos((2x + 1) u pi / 16)
inline const std::array<double, 64>& CosineTable() {
  static const std::array<double, 64> table = [] {
    std::array<double, 64> t{};
    for (int u = 0; u < 8; ++u) {
      const double scale = u == 0 ? std::sqrt(0.125) : 0.5;
      for (int x = 0; x < 8; ++x) {
        t[u * 8 + x] = scale * std::cos((2 * x + 1) * u * std::numbers::pi / 16.0);
      }
    }
    return t;
  }();
  return table;
}

// Separable 2-D transform: out = A * in * A^T with A = c (forward) or c^T
// (inverse).
inline Matrix Separable(const Matrix& in, bool inverse) {
  const auto& c = CosineTable();
  const auto a = [&](int i, int j) { return inverse ? c[j * 8 + i] : c[i * 8 + j]; };
  Matrix rows{};
  for (int y = 0; y < 8; ++y) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int x = 0; x < 8; ++x) sum += a(u, x) * in[y * 8 + x];
      rows[y * 8 + u] = sum;
    }
  }
  Matrix out{};
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y) sum += a(v, y) * rows[y * 8 + u];
      out[v * 8 + u] = sum;
    }
  }
  return out;
}

inline Matrix ForwardDct(const Matrix& pixels) { return Separable(pixels, false); }
inline Matrix InverseDct(const Matrix& coefficients) { return Separable(coefficients, true); }

struct Figures {
  double peak = 0;            // largest absolute error of any pixel
  double worstPixelMse = 0;   // largest per-pixel mean square error
  double overallMse = 0;
  double worstPixelMean = 0;  // largest absolute per-pixel mean error
  double overallMean = 0;
};

inline constexpr int kBlocks = 10000;

inline Figures Measure(const Transform& transform, int low, int high, int sign) {
  Ieee1180Random random;
  std::array<double, 64> errorSum{};
  std::array<double, 64> squareSum{};
  double peak = 0;
  for (int n = 0; n < kBlocks; ++n) {
    Matrix pixels;
    for (double& p : pixels) p = sign * random.Next(low, high);
    const Matrix forward = ForwardDct(pixels);
    std::array<int16_t, 64> block{};
    Matrix rounded;
    for (int i = 0; i < 64; ++i) {
      rounded[i] = std::clamp(std::round(forward[i]), -2048.0, 2047.0);
      block[i] = static_cast<int16_t>(rounded[i]);
    }
    const Matrix reference = InverseDct(rounded);
    const Result tested = transform(block);
    for (int i = 0; i < 64; ++i) {
      const double expected = std::clamp(std::round(reference[i]), -256.0, 255.0);
      const double error = std::clamp(tested[i], -256, 255) - expected;
      errorSum[i] += error;
      squareSum[i] += error * error;
      peak = std::max(peak, std::abs(error));
    }
  }
  Figures figures;
  figures.peak = peak;
  for (int i = 0; i < 64; ++i) {
    figures.worstPixelMse = std::max(figures.worstPixelMse, squareSum[i] / kBlocks);
    figures.worstPixelMean = std::max(figures.worstPixelMean, std::abs(errorSum[i] / kBlocks));
    figures.overallMse += squareSum[i] / (64.0 * kBlocks);
    figures.overallMean += errorSum[i] / (64.0 * kBlocks);
  }
  return figures;
}

inline Result Portable(std::array<int16_t, 64> block) {
  std::array<int32_t, 64> out{};
  ChenWangTransform(block.data(), out.data());
  Result result;
  std::copy(out.begin(), out.end(), result.begin());
  return result;
}

template <void (*Model)(int16_t*)>
Result RowColumn(std::array<int16_t, 64> block) {
  Model(block.data());
  Result result;
  std::copy(block.begin(), block.end(), result.begin());
  return result;
}

struct Range {
  int low, high, sign;
};

inline constexpr Range kRanges[] = {{256, 255, 1}, {5, 5, 1}, {300, 300, 1},
                             {256, 255, -1}, {5, 5, -1}, {300, 300, -1}};

// The three transforms: portable, and the MMX and SSE2 arithmetic through
// their scalar models.
struct NamedTransform {
  const char* name;
  Result (*transform)(std::array<int16_t, 64>);
};
inline constexpr NamedTransform kTransforms[] = {
    {"portable", Portable},
    {"mmx", RowColumn<MmxTransformModel>},
    {"sse2", RowColumn<Sse2TransformModel>},
};

// "+[-256,255]" and the like.
inline std::string Label(const Range& range) {
  return std::string(range.sign < 0 ? "-" : "+") + "[-" + std::to_string(range.low) + "," +
         std::to_string(range.high) + "]";
}

}  // namespace kovalmo::ieee1180
