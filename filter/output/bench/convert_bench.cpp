// Pictures per second of the YUY2 conversion, both paths, every row-kernel
// variant (portable, SSE2, AVX2), with and without colour adjustment.
#include <benchmark/benchmark.h>

#include "filter/output/bench/bench_frames.h"
#include "filter/output/convert.h"

namespace kovalmo {
namespace {

// Positions for state.range(), so the order must match ArgNames and the lists in ArgsProduct at
// the registration below.
enum Arg { kWidth, kHeight, kDeinterlaced, kAdjusted, kVariant };

// 0 portable, 1 SSE2, 2 AVX2.
const RowKernels* Variant(int64_t index) {
  switch (index) {
    case 0:
      return &PortableRowKernels();
    case 1:
      return Sse2RowKernels();
    default:
      return Avx2RowKernels();
  }
}

void BM_ConvertPicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(kWidth));
  const int height = static_cast<int>(state.range(kHeight));
  const RowKernels* kernels = Variant(state.range(kVariant));
  // SkipWithError does not leave the function, so the return is needed before `kernels` is
  // dereferenced.
  if (kernels == nullptr) {
    state.SkipWithError("this processor lacks the variant");
    return;
  }
  // The pictures below hold pointers into these buffers, so `frames` must stay alive and unchanged
  // in size through the timing loop.
  auto frames = bench::LoadFrames(width, height);
  std::vector<DecodedPicture> pictures(frames.size());
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < frames.size(); ++i) {
    DecodedPicture& p = pictures[i];
    p.width = width;
    p.height = height;
    // I420 planes lie back to back: at 720 x 576 the second starts at byte 414720 and the third at
    // 518400.
    p.planes = {frames[i].data(), frames[i].data() + luma, frames[i].data() + luma + luma / 4};
    p.progressiveFrame = state.range(kDeinterlaced) == 0;
  }
  const ColourAdjust adjust =
      state.range(kAdjusted) ? MakeColourAdjust({140, 150, 120, 135}) : ColourAdjust{};
  const OutputGeometry geometry{width, height};
  std::vector<uint8_t> out(geometry.RowStride() * static_cast<size_t>(height));

  size_t next = 0;
  for (auto _ : state) {
    ConvertPicture(out, geometry, pictures[next], adjust, *kernels);
    // Together with ClobberMemory this makes the compiler treat the output as read, so the
    // conversion's writes are not dropped.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    // Cycling varies the input between iterations; the modulus is not zero, since LoadFrames falls
    // back to synthetic frames.
    next = (next + 1) % pictures.size();
  }
  // One picture per iteration, so the reported items per second are pictures per second.
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(kernels->name) +
                 (state.range(kDeinterlaced) ? " deinterlaced" : " progressive") +
                 (state.range(kAdjusted) ? " adjusted" : ""));
}

// Each size runs 12 combinations, 24 in all.
BENCHMARK(BM_ConvertPicture)
    ->ArgNames({"w", "h", "deint", "adjust", "variant"})
    ->ArgsProduct({{720}, {576}, {0, 1}, {0, 1}, {0, 1, 2}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kovalmo

BENCHMARK_MAIN();
