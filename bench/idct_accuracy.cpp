// Prints the IEEE 1180-1990 accuracy figures of the three inverse transforms
// (portable, and the MMX and SSE2 arithmetic through their scalar models):
// peak error, worst per-pixel and overall mean square error, worst per-pixel
// and overall mean error, for each range and sign. Run: idct_accuracy
#include <cstdio>

#include "decoder/dsp/tests/ieee1180.h"

int main() {
  using namespace kovalmo;
  using namespace kovalmo::ieee1180;
  std::printf("%-9s %-11s %6s %10s %10s %10s %10s\n", "transform", "range", "peak", "pixel mse", "mse", "pixel mean",
              "mean");
  for (const NamedTransform& t : kTransforms) {
    for (const Range& range : kRanges) {
      const Figures f = Measure(t.transform, range.low, range.high, range.sign);
      std::printf("%-9s %-11s %6.0f %10.6f %10.6f %10.6f %10.6f\n", t.name, Label(range).c_str(), f.peak,
                  f.worstPixelMse, f.overallMse, f.worstPixelMean, f.overallMean);
    }
  }
  return 0;
}
