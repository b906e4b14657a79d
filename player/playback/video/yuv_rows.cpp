/*
 * Turns rows of YUV samples into 32-bit RGB with 16-bit fixed-point arithmetic. Planar I420 rows
 * are first interleaved into YUY2, so that one set of conversion routines serves both layouts.
 * YuvRowCoefficientsFor prepares the factors, and Yuy2RowToRgb32 passes them with the row to the
 * routine it picked on its first call. A vector routine leaves the pixels that do not fill a step
 * to the next narrower one, ending at the portable loop. A change to the arithmetic therefore has
 * to be made in the portable, SSE2 and AVX2 forms together, or the end of a row would differ from
 * its start.
 */
#include "player/playback/video/yuv_rows.h"

#include <algorithm>
#include <cmath>

#include "player/playback/video/picture_views.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace solvanta {
namespace {

// The vector code keeps just the low 16 bits of a product, which limits the precision. With 6 bits
// a luma factor of 2.0 is 128, and 255 * 128 + 32 = 32672 still fits; with 7 bits the same factor
// would overflow.
constexpr int kFractionBits = 6;

// Rounds to the nearest 1/64, so 1.5 becomes 96. The cast needs a magnitude below 512, where the
// scaled value still fits 16 bits.
std::int16_t Fixed(float value) {
  return static_cast<std::int16_t>(std::lround(value * (1 << kFractionBits)));
}

// The saturating 16-bit additions of the SSE2 routine.
int Saturate16(int value) { return std::clamp(value, -32768, 32767); }

// Takes sums still scaled by 64. A sum of 8224 gives 8224 >> 6 = 128; 40000 saturates to 32767,
// shifts to 511 and is clamped to 255; a negative sum ends as 0. gt is subtracted because the
// green factors are stored with their sign turned.
std::uint32_t Pack(int y, int rt, int gt, int bt) {
  const auto channel = [](int value) {
    return static_cast<std::uint32_t>(std::clamp(value >> kFractionBits, 0, 255));
  };
  return 0xff000000u | channel(Saturate16(y + rt)) << 16 | channel(Saturate16(y - gt)) << 8 |
         channel(Saturate16(y + bt));
}

}  // namespace

YuvRowCoefficients YuvRowCoefficientsFor(bool bt709, bool limitedRange) {
  const YuvToRgb f = YuvToRgbCoefficients(bt709, limitedRange);
  // The luma offset stays in plain sample units, since it is subtracted before the multiplication:
  // an offset of 16/255 is stored as 16, not 16 * 64.
  return {Fixed(f.matrix[0]),   static_cast<std::int16_t>(std::lround(f.offset[0] * 255.0f)),
          Fixed(f.matrix[2]),   Fixed(-f.matrix[4]),
          Fixed(-f.matrix[5]),  Fixed(f.matrix[7])};
}

void Yuy2RowToRgb32Portable(const std::uint8_t* yuy2, std::uint32_t* rgb32, int width,
                            const YuvRowCoefficients& c) {
  // Half of 64. Added once to the luma term, it makes the later shift round to nearest in the red,
  // green and blue sums alike.
  constexpr int kRound = 1 << (kFractionBits - 1);
  // Works on whole pairs of 4 bytes. With an odd width the last pair is still read in full for its
  // V, so a row of 5 pixels needs 12 source bytes; just the write of the second pixel is guarded.
  for (int x = 0; x < width; x += 2) {
    const std::uint8_t* pair = yuy2 + 2 * x;
    const int u = pair[1] - 128;
    const int v = pair[3] - 128;
    const int rt = v * c.rv;
    const int gt = u * c.gu + v * c.gv;
    const int bt = u * c.bu;
    rgb32[x] = Pack((pair[0] - c.yOffset) * c.y + kRound, rt, gt, bt);
    if (x + 1 < width) rgb32[x + 1] = Pack((pair[2] - c.yOffset) * c.y + kRound, rt, gt, bt);
  }
}

void I420RowToYuy2(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                   std::uint8_t* yuy2, int width) {
  int x = 0;
#if defined(__SSE2__)
  // Takes 16 luma bytes and exactly 8 bytes from each chroma row, so nothing past the samples of
  // these 16 pixels is read. Interleaving U with V first, and then luma with that, yields the
  // order Y0 U0 Y1 V0.
  for (; x + 16 <= width; x += 16) {
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    const __m128i chroma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yuy2 + 2 * x), _mm_unpacklo_epi8(luma, chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yuy2 + 2 * x + 16), _mm_unpackhi_epi8(luma, chroma));
  }
#endif
  for (; x + 1 < width; x += 2) {
    yuy2[2 * x] = y[x];
    yuy2[2 * x + 1] = u[x / 2];
    yuy2[2 * x + 2] = y[x + 1];
    yuy2[2 * x + 3] = v[x / 2];
  }
  // Writes a full 4-byte pair for the single pixel left, so the output row needs room for width +
  // 1 pixels: 12 bytes for a width of 5.
  if (x < width) {
    yuy2[2 * x] = yuy2[2 * x + 2] = y[x];
    yuy2[2 * x + 1] = u[x / 2];
    yuy2[2 * x + 3] = v[x / 2];
  }
}

#if defined(__SSE2__)

namespace {

void Yuy2RowToRgb32Sse2(const std::uint8_t* yuy2, std::uint32_t* rgb32, int width,
                        const YuvRowCoefficients& c) {
  const __m128i lowBytes = _mm_set1_epi16(0x00ff);
  const __m128i yOffset = _mm_set1_epi16(c.yOffset);
  const __m128i chromaOffset = _mm_set1_epi16(128);
  const __m128i yScale = _mm_set1_epi16(c.y);
  const __m128i rv = _mm_set1_epi16(c.rv);
  const __m128i gu = _mm_set1_epi16(c.gu);
  const __m128i gv = _mm_set1_epi16(c.gv);
  const __m128i bu = _mm_set1_epi16(c.bu);
  const __m128i round = _mm_set1_epi16(1 << (kFractionBits - 1));
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xff));
  int x = 0;
  // Eight pixels (16 bytes in, 32 out) per step.
  for (; x + 8 <= width; x += 8) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuy2 + 2 * x));
    // On a little-endian CPU each 16-bit word holds luma in its low byte and U or V in its high
    // byte, so a mask and a shift separate them.
    const __m128i y = _mm_and_si128(in, lowBytes);
    const __m128i chroma = _mm_srli_epi16(in, 8);  // U0 V0 U1 V1 U2 V2 U3 V3
    // Copies each U over both pixels of its pair, giving U0 U0 U1 U1 and so on; the shuffle for v
    // does the same with the odd words.
    const __m128i u = _mm_sub_epi16(
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(2, 2, 0, 0)),
                            _MM_SHUFFLE(2, 2, 0, 0)),
        chromaOffset);
    const __m128i v = _mm_sub_epi16(
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(3, 3, 1, 1)),
                            _MM_SHUFFLE(3, 3, 1, 1)),
        chromaOffset);
    // These additions and products wrap instead of saturating, so the coefficients must keep them
    // within 16 bits. Saturation comes in just where luma and chroma are joined.
    const __m128i luma = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(y, yOffset), yScale), round);
    const __m128i gt = _mm_add_epi16(_mm_mullo_epi16(u, gu), _mm_mullo_epi16(v, gv));
    // The arithmetic shift keeps the sign, so the unsigned pack further down can turn negative
    // results into 0 and those above 255 into 255, as the clamp in Pack does.
    const __m128i r = _mm_srai_epi16(_mm_adds_epi16(luma, _mm_mullo_epi16(v, rv)), kFractionBits);
    const __m128i g = _mm_srai_epi16(_mm_subs_epi16(luma, gt), kFractionBits);
    const __m128i b = _mm_srai_epi16(_mm_adds_epi16(luma, _mm_mullo_epi16(u, bu)), kFractionBits);
    // Bytes B G R 0xff per pixel: 0xffRRGGBB words on this little-endian CPU.
    const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
    const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb32 + x), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb32 + x + 4), _mm_unpackhi_epi16(bg, ra));
  }
  // x is a multiple of 8 here, so the rest starts on a pair boundary and its chroma stays matched
  // to its pixels.
  if (x < width) Yuy2RowToRgb32Portable(yuy2 + 2 * x, rgb32 + x, width - x, c);
}

// The SSE2 routine on both 128-bit lanes: sixteen pixels per step, the same
// arithmetic, so the same bytes.
__attribute__((target("avx2"))) void Yuy2RowToRgb32Avx2(const std::uint8_t* yuy2, std::uint32_t* rgb32,
                                                        int width, const YuvRowCoefficients& c) {
  const __m256i lowBytes = _mm256_set1_epi16(0x00ff);
  const __m256i yOffset = _mm256_set1_epi16(c.yOffset);
  const __m256i chromaOffset = _mm256_set1_epi16(128);
  const __m256i yScale = _mm256_set1_epi16(c.y);
  const __m256i rv = _mm256_set1_epi16(c.rv);
  const __m256i gu = _mm256_set1_epi16(c.gu);
  const __m256i gv = _mm256_set1_epi16(c.gv);
  const __m256i bu = _mm256_set1_epi16(c.bu);
  const __m256i round = _mm256_set1_epi16(1 << (kFractionBits - 1));
  const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xff));
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yuy2 + 2 * x));
    const __m256i y = _mm256_and_si256(in, lowBytes);
    const __m256i chroma = _mm256_srli_epi16(in, 8);
    const __m256i u = _mm256_sub_epi16(
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(chroma, _MM_SHUFFLE(2, 2, 0, 0)),
                               _MM_SHUFFLE(2, 2, 0, 0)),
        chromaOffset);
    const __m256i v = _mm256_sub_epi16(
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(chroma, _MM_SHUFFLE(3, 3, 1, 1)),
                               _MM_SHUFFLE(3, 3, 1, 1)),
        chromaOffset);
    const __m256i luma =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(y, yOffset), yScale), round);
    const __m256i gt = _mm256_add_epi16(_mm256_mullo_epi16(u, gu), _mm256_mullo_epi16(v, gv));
    const __m256i r =
        _mm256_srai_epi16(_mm256_adds_epi16(luma, _mm256_mullo_epi16(v, rv)), kFractionBits);
    const __m256i g = _mm256_srai_epi16(_mm256_subs_epi16(luma, gt), kFractionBits);
    const __m256i b =
        _mm256_srai_epi16(_mm256_adds_epi16(luma, _mm256_mullo_epi16(u, bu)), kFractionBits);
    const __m256i bg = _mm256_unpacklo_epi8(_mm256_packus_epi16(b, b), _mm256_packus_epi16(g, g));
    const __m256i ra = _mm256_unpacklo_epi8(_mm256_packus_epi16(r, r), opaque);
    // Each lane holds pixels 0-3 (low) and 4-7 (high) of its eight.
    const __m256i low = _mm256_unpacklo_epi16(bg, ra);
    const __m256i high = _mm256_unpackhi_epi16(bg, ra);
    // low holds pixels 0-3 and 8-11, high holds 4-7 and 12-15. Selector 0x20 joins the two lower
    // lanes into pixels 0-7, and 0x31 the two upper ones into 8-15.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgb32 + x), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgb32 + x + 8),
                        _mm256_permute2x128_si256(low, high, 0x31));
  }
  // A row of 29 pixels is split into 16 here, 8 in the SSE2 routine and 5 in the portable loop.
  if (x < width) Yuy2RowToRgb32Sse2(yuy2 + 2 * x, rgb32 + x, width - x, c);
}

// The target attribute gets the AVX2 routine compiled whatever the build flags are, so it must not
// be called unless this test passes: other processors would stop on an illegal instruction.
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

void Yuy2RowToRgb32(const std::uint8_t* yuy2, std::uint32_t* rgb32, int width,
                    const YuvRowCoefficients& c) {
  // The processor is asked once; initialisation of a local static is thread-safe, so rows may be
  // converted from several threads.
  static const Yuy2RowRoutine routine = HasAvx2() ? Yuy2RowToRgb32Avx2 : Yuy2RowToRgb32Sse2;
  routine(yuy2, rgb32, width, c);
}

std::vector<NamedYuy2RowRoutine> Yuy2RowRoutines() {
  // Needs no run-time test, because this branch is compiled for targets that have SSE2.
  std::vector<NamedYuy2RowRoutine> routines{{"SSE2", Yuy2RowToRgb32Sse2}};
  if (HasAvx2()) routines.push_back({"AVX2", Yuy2RowToRgb32Avx2});
  return routines;
}

#else

void Yuy2RowToRgb32(const std::uint8_t* yuy2, std::uint32_t* rgb32, int width,
                    const YuvRowCoefficients& c) {
  Yuy2RowToRgb32Portable(yuy2, rgb32, width, c);
}

std::vector<NamedYuy2RowRoutine> Yuy2RowRoutines() { return {}; }

#endif

}  // namespace solvanta
