// Nanoseconds per 8x8 block for each inverse transform and per call for each
// motion-compensation routine. Run: kernels_bench [--benchmark_filter=idct]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decoder/dsp/idct.h"
#include "decoder/dsp/kernels.h"
#include "decoder/dsp/mc.h"

namespace kovalmo {
namespace {

struct alignas(16) Block {
  std::array<int16_t, 64> c{};
};

// Blocks shaped like decoded ones: a DC and a few low-frequency terms that
// shrink with frequency, so the portable row shortcut fires as it does on
// real streams. 256 different blocks defeat branch-history learning.
std::vector<Block> TypicalBlocks() {
  std::mt19937 random(7);
  std::vector<Block> blocks(256);
  for (Block& block : blocks) {
    block.c[0] = static_cast<int16_t>(std::uniform_int_distribution<int>(-1024, 1023)(random));
    const int terms = std::uniform_int_distribution<int>(0, 10)(random);
    for (int n = 0; n < terms; ++n) {
      const int row = std::uniform_int_distribution<int>(0, 3)(random);
      const int column = std::uniform_int_distribution<int>(0, 3)(random);
      const int limit = 256 >> (row + column);
      block.c[row * 8 + column] =
          static_cast<int16_t>(std::uniform_int_distribution<int>(-limit, limit)(random));
    }
  }
  return blocks;
}

// Blocks for the DC entry points: a DC over the whole range with the toggle
// MPEG-2 mismatch control puts into block[63] when the DC is even.
std::vector<Block> DcBlocks() {
  std::mt19937 random(9);
  std::vector<Block> blocks(256);
  for (Block& block : blocks) {
    block.c[0] = static_cast<int16_t>(std::uniform_int_distribution<int>(-2048, 2047)(random));
    block.c[63] = static_cast<int16_t>((block.c[0] & 1) == 0);
  }
  return blocks;
}

constexpr ptrdiff_t kStride = 720;

void BenchIdct(benchmark::State& state, IdctFunction function, bool dcOnly) {
  const std::vector<Block> blocks = dcOnly ? DcBlocks() : TypicalBlocks();
  std::vector<uint8_t> picture(kStride * 16, 128);
  Block scratch;
  size_t n = 0;
  for (auto _ : state) {
    // The transforms work in place, so each call gets a fresh copy (the
    // copy alone is measured as idct_copy_only).
    scratch = blocks[n++ & 255];
    function(scratch.c.data(), picture.data() + (n & 63) * 8, kStride);
    benchmark::ClobberMemory();
  }
}

void BenchCopyOnly(benchmark::State& state) {
  const std::vector<Block> blocks = TypicalBlocks();
  Block scratch;
  size_t n = 0;
  for (auto _ : state) {
    scratch = blocks[n++ & 255];
    benchmark::DoNotOptimize(scratch);
    benchmark::ClobberMemory();
  }
}

constexpr const char* kMcNames[16] = {
    "put16",    "put16_x",    "put16_y",    "put16_xy",    "put8",    "put8_x",
    "put8_y",   "put8_xy",    "avg16",      "avg16_x",     "avg16_y", "avg16_xy",
    "avg8",     "avg8_x",     "avg8_y",     "avg8_xy"};

void BenchMc(benchmark::State& state, McFunction function, int rows) {
  constexpr ptrdiff_t kPlaneStride = 768;
  std::mt19937 random(11);
  std::vector<uint8_t> reference(kPlaneStride * 80);
  std::vector<uint8_t> target(kPlaneStride * 80);
  for (auto& sample : reference) sample = static_cast<uint8_t>(random());
  // Vectors land anywhere, so the sources are mostly unaligned.
  std::array<ptrdiff_t, 64> sources{};
  for (auto& s : sources) {
    s = std::uniform_int_distribution<ptrdiff_t>(0, 60)(random) * kPlaneStride +
        std::uniform_int_distribution<ptrdiff_t>(0, 700)(random);
  }
  size_t n = 0;
  for (auto _ : state) {
    const size_t i = n++ & 63;
    function(target.data() + (i % 40) * 16 + (i / 40) * 16 * kPlaneStride,
             reference.data() + sources[i], kPlaneStride, rows);
    benchmark::ClobberMemory();
  }
}

void RegisterAll() {
  benchmark::RegisterBenchmark("idct_copy_only", BenchCopyOnly);
  for (const IdctVariant& variant : IdctVariants()) {
    const std::string name = variant.name;
    benchmark::RegisterBenchmark(("idct_put/" + name).c_str(), BenchIdct, variant.functions.put,
                                 false);
    benchmark::RegisterBenchmark(("idct_add/" + name).c_str(), BenchIdct, variant.functions.add,
                                 false);
    // DC-only blocks through the full transform and through the DC entry points.
    benchmark::RegisterBenchmark(("idct_dc_block_put/" + name).c_str(), BenchIdct,
                                 variant.functions.put, true);
    benchmark::RegisterBenchmark(("idct_put_dc/" + name).c_str(), BenchIdct,
                                 variant.functions.putDc, true);
    benchmark::RegisterBenchmark(("idct_add_dc/" + name).c_str(), BenchIdct,
                                 variant.functions.addDc, true);
  }
  for (size_t index = 0; index < 16; ++index) {
    // Luma routines predict 16 rows, chroma routines 8.
    const int rows = (index & 4) ? 8 : 16;
    for (const McVariant& variant : McVariants()) {
      benchmark::RegisterBenchmark(
          (std::string("mc/") + kMcNames[index] + "/" + variant.name).c_str(), BenchMc,
          variant.functions[index], rows);
    }
  }
}

}  // namespace
}  // namespace kovalmo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kovalmo::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
