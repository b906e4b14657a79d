// A real decoded frame goes through the conversion and the snapshot writer,
// and an independent reader (ffmpeg's BMP decoder) opens the file.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/tests/test_streams.h"
#include "filter/output/convert.h"
#include "filter/output/snapshot_bmp.h"
#include "filter/output/tests/test_picture.h"

extern char** environ;

namespace kovalmo {
namespace {

namespace fs = std::filesystem;

// Runs a tool from an argument vector; true when it exits with status 0.
bool RunTool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<uint8_t> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Ffmpeg(const fs::path& input, const std::string& filter,
                                const std::string& pixelFormat, const fs::path& output) {
  return {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", input.string(),
          "-frames:v", "1", "-vf", filter, "-f", "rawvideo", "-pix_fmt", pixelFormat,
          output.string()};
}

struct StreamCase {
  const char* stream;
  int width, height;
  bool progressive;
};

class OutputStreamSnapshot : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("stream_snapshot_" + std::to_string(GetParam().width));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(OutputStreamSnapshot, ConvertedFrameOpensWithTheRightSizeAndColours) {
  const StreamCase c = GetParam();
  const fs::path stream = TestStreamPath(c.stream);
  ASSERT_TRUE(fs::exists(stream)) << stream;
  const int w = c.width;
  const int h = c.height;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);

  ASSERT_TRUE(RunTool(Ffmpeg(stream, "null", "yuv420p", dir_ / "frame.yuv")));
  const std::vector<uint8_t> frame = ReadFile(dir_ / "frame.yuv");
  ASSERT_EQ(frame.size(), pixels * 3 / 2);
  DecodedPicture picture = testing::PictureFromI420(frame, w, h);
  picture.progressiveFrame = c.progressive;

  const OutputGeometry geometry{w, h};
  std::vector<uint8_t> buffer(geometry.RowStride() * static_cast<size_t>(h), 0);
  const ConversionResult converted = ConvertPicture(buffer, geometry, picture, {});
  ASSERT_EQ(converted.rows, h);
  const fs::path bmp = dir_ / "snapshot.bmp";
  ASSERT_TRUE(WriteSnapshotBmp(bmp, buffer, geometry, w, h));

  // ffmpeg reads the file back; its size shows in the number of bytes.
  ASSERT_TRUE(RunTool(Ffmpeg(bmp, "null", "bgr24", dir_ / "read.bgr")));
  const std::vector<uint8_t> read = ReadFile(dir_ / "read.bgr");
  ASSERT_EQ(read.size(), pixels * 3);

  // Every pixel is the snapshot's conversion of the converted output pixel,
  // top row first once the reader has turned the bottom-up rows round.
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      const size_t pair = static_cast<size_t>(row) * geometry.RowStride() +
                          static_cast<size_t>(x / 2) * 4;
      const BgrPixel p = SnapshotPixel(buffer[pair + static_cast<size_t>(x % 2) * 2],
                                       buffer[pair + 1], buffer[pair + 3]);
      const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
      ASSERT_EQ(read[at], p.b) << x << "," << row;
      ASSERT_EQ(read[at + 1], p.g) << x << "," << row;
      ASSERT_EQ(read[at + 2], p.r) << x << "," << row;
    }
  }

  // The colours agree with ffmpeg's own full-range conversion of the frame,
  // give or take chroma interpolation and rounding.
  ASSERT_TRUE(RunTool(Ffmpeg(stream, "scale=in_range=full:out_range=full", "bgr24",
                         dir_ / "reference.bgr")));
  const std::vector<uint8_t> reference = ReadFile(dir_ / "reference.bgr");
  ASSERT_EQ(reference.size(), read.size());
  double difference = 0;
  for (size_t i = 0; i < read.size(); ++i) difference += std::abs(read[i] - reference[i]);
  EXPECT_LT(difference / static_cast<double>(read.size()), 4.0);
}

INSTANTIATE_TEST_SUITE_P(Streams, OutputStreamSnapshot,
                         ::testing::Values(StreamCase{"mpeg2_progressive_352x288.m2v", 352, 288, true},
                                           StreamCase{"mpeg2_interlaced_720x576.m2v", 720, 576, false},
                                           StreamCase{"mpeg2_1920x1080.m2v", 1920, 1080, false}),
                         [](const ::testing::TestParamInfo<StreamCase>& param) {
                           return std::to_string(param.param.width) + "x" +
                                  std::to_string(param.param.height);
                         });

}  // namespace
}  // namespace kovalmo
