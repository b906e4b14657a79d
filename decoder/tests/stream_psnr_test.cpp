// Decodes every generated test stream with every CpuFeatureFlags variant and
// compares each shown picture with a second decoder's output: ffmpeg's, or for
// dual-prime prediction (where ffmpeg departs from the standard) the portable
// C decode of mpeg2dec.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/demux/program_stream.h"
#include "test_streams.h"

namespace kovalmo {
namespace {

struct Shown {
  uint32_t displayIndex;
  std::vector<uint8_t> luma;  // visible area, rows without gaps
};

// Keeps the visible luma of each delivered picture, in delivery order. Width and height are those
// of the latest picture, and the test uses them to size the reference frames.
class LumaCollector : public StampingSink {
 public:
  std::vector<Shown> pictures;
  int width = 0;
  int height = 0;

 protected:
  int DeliverPicture(DecodedPicture& p) override {
    width = p.visibleWidth;
    height = p.visibleHeight;
    Shown s{p.displayIndex, {}};
    // Rows lie p.width samples apart, which can exceed the visible width, so each row is copied on
    // its own and the rest of it is skipped.
    for (int y = 0; y < height; ++y)
      s.luma.insert(s.luma.end(), p.planes[0] + y * p.width, p.planes[0] + y * p.width + width);
    pictures.push_back(std::move(s));
    return 0;
  }
};

std::vector<uint8_t> RunCommand(const std::string& command) {
  std::vector<uint8_t> out;
  // The deleter closes the pipe on each return path and is not run for a null pointer. A command
  // that cannot start or fails yields little or no output, which later shows up as a wrong picture
  // count.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::vector<uint8_t> buffer(1 << 16);
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(got));
  return out;
}

// Luma planes of the reference decode.
std::vector<std::vector<uint8_t>> ReferenceLuma(const std::string& name, int width, int height) {
  // The quotes keep a path with spaces in one piece for the shell.
  const std::string path = "'" + TestStreamPath(name) + "'";
  std::vector<std::vector<uint8_t>> frames;
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The file name decides which decoder serves as reference, so a dual-prime stream needs
  // "dualprime" in its name.
  if (name.find("dualprime") != std::string::npos) {
    // PGM frames: width x (height * 3 / 2), luma rows first.
    const auto pgm = RunCommand("mpeg2dec -c -o pgmpipe " + path + " 2>/dev/null");
    // Must match the tool's header byte for byte, since its length sets the step between frames.
    // For 352x240 it is "P5", "352 360" and "255" with newlines, 15 bytes, and a frame takes 15 +
    // 126720 bytes.
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height * 3 / 2) + "\n255\n";
    for (size_t pos = 0; pos + header.size() + luma * 3 / 2 <= pgm.size(); pos += header.size() + luma * 3 / 2) {
      EXPECT_TRUE(std::equal(header.begin(), header.end(), pgm.begin() + static_cast<ptrdiff_t>(pos)));
      const auto start = pgm.begin() + static_cast<ptrdiff_t>(pos + header.size());
      frames.emplace_back(start, start + static_cast<ptrdiff_t>(luma));
    }
  } else {
    const auto yuv = RunCommand("ffmpeg -nostdin -loglevel error -i " + path +
                                " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
    // Chroma sizes round up for odd dimensions. A 352x288 frame takes 101376 + 2 * 176 * 144 =
    // 152064 bytes, of which just the first 101376 are kept.
    const size_t frame = luma + 2 * static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    for (size_t pos = 0; pos + frame <= yuv.size(); pos += frame)
      frames.emplace_back(yuv.begin() + static_cast<ptrdiff_t>(pos), yuv.begin() + static_cast<ptrdiff_t>(pos + luma));
  }
  return frames;
}

// Expects `b` to be at least as long as `a`. If each sample is off by one, the mean squared error
// is 1 and the result about 48.1 dB; the test's limit of 45 dB allows a mean squared error of
// about 2.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
  }
  // Identical pictures would divide by zero, so they get 99, which is also the starting value of
  // the minimum in the test.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

void DecodeStream(const std::string& name, uint32_t flags, LumaCollector& collector) {
  const auto bytes = ReadTestStream(name);
  Decoder decoder(flags);
  decoder.SetPictureSink(&collector);
  decoder.SetDiagnostics(nullptr);
  // The callback holds a reference to `decoder`, which is therefore declared first and outlives
  // the demuxer.
  ProgramStreamDemuxer demuxer([&](std::span<const uint8_t> payload) { decoder.Feed(payload); });
  const bool program = LooksLikeProgramStream(bytes);
  // Odd-sized pieces split start codes and packets at every kind of place.
  constexpr size_t kPiece = 4093;
  for (size_t pos = 0; pos < bytes.size(); pos += kPiece) {
    const std::span<const uint8_t> piece(bytes.data() + pos, std::min(kPiece, bytes.size() - pos));
    if (program)
      demuxer.Push(piece);
    else
      decoder.Feed(piece);
  }
  // Finish comes before Flush so that payload the demuxer still holds reaches the decoder before
  // it hands out its last pictures.
  demuxer.Finish();
  decoder.Flush();
}

class StreamPsnrTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StreamPsnrTest, EveryPictureMatchesTheReferenceDecodeForEveryCpuVariant) {
  const std::string name = GetParam();
  std::vector<std::vector<uint8_t>> reference;
  for (const uint32_t flags : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE("cpu flags " + std::to_string(flags));
    LumaCollector decoded;
    DecodeStream(name, flags, decoded);
    ASSERT_FALSE(decoded.pictures.empty());
    // The external decoder runs once, after the first pass, because the frame size is known only
    // from decoded pictures. Later flag values reuse its output.
    if (reference.empty()) reference = ReferenceLuma(name, decoded.width, decoded.height);
    // Stops the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(decoded.pictures.size(), reference.size());
    double lowest = 99;
    for (size_t i = 0; i < reference.size(); ++i) {
      // Pictures must arrive in display order, numbered from 0 without gaps.
      EXPECT_EQ(decoded.pictures[i].displayIndex, i);
      const double psnr = Psnr(decoded.pictures[i].luma, reference[i]);
      EXPECT_GE(psnr, 45.0) << "picture " << i;
      lowest = std::min(lowest, psnr);
    }
    RecordProperty("min_psnr_flags_" + std::to_string(flags), std::to_string(lowest));
    std::printf("%s flags %u: %zu pictures, lowest luma PSNR %.2f dB\n", name.c_str(), flags, reference.size(),
                lowest);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamPsnrTest,
                         ::testing::Values("mpeg1_352x288.m1v", "mpeg1_vcd_352x240.m1v",
                                           "mpeg2_progressive_352x288.m2v", "mpeg2_interlaced_720x576.m2v",
                                           "mpeg2_options_720x480.m2v", "mpeg2_matrices_352x288.m2v",
                                           "mpeg2_1920x1080.m2v", "mpeg2_program_720x576.mpg",
                                           "mpeg2_slices_720x576.m2v", "mpeg2enc_dvd_720x576.m2v",
                                           "mpeg2enc_dualprime_352x240.m2v"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // Test names may hold only letters, digits and underscores, so
                           // mpeg1_352x288.m1v becomes mpeg1_352x288_m1v.
                           std::string n = param.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace kovalmo
