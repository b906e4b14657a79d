// Decoded test streams go through the conversion and the snapshot writer,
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

#include "decoder/decoder.h"
#include "decoder/dsp/cpu.h"
#include "decoder/tests/test_streams.h"
#include "filter/output/convert.h"
#include "filter/output/snapshot_bmp.h"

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
  return {"ffmpeg", "-nostdin",     "-hide_banner", "-loglevel", "error",        "-y",
          "-i",     input.string(), "-frames:v",    "1",         "-vf",          filter,
          "-f",     "rawvideo",     "-pix_fmt",     pixelFormat, output.string()};
}

// Converts every picture the decoder delivers, as the output pin does, and
// snapshots one of them.
class ConvertingSink : public PictureSink {
 public:
  ConvertingSink(int snapshotIndex, fs::path file)
      : snapshotIndex_(snapshotIndex), file_(std::move(file)) {}

  int DeliverStamped(DecodedPicture& picture) override {
    geometry_ = {picture.width, picture.height};
    buffer_.assign(geometry_.RowStride() * static_cast<size_t>(picture.height), 0);
    const ConversionResult r = ConvertPicture(buffer_, geometry_, picture, {});
    EXPECT_EQ(r.rows, picture.height);
    (r.path == ConversionPath::kProgressive ? progressive_ : deinterlaced_)++;
    if (delivered_++ == snapshotIndex_) {
      snapshotWritten_ = WriteSnapshotBmp(file_, buffer_, geometry_, picture.width, picture.height);
      snapshot_ = buffer_;
      width_ = picture.width;
      height_ = picture.height;
    }
    return 0;
  }

  int snapshotIndex_;
  fs::path file_;
  OutputGeometry geometry_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> snapshot_;  // the converted picture that went into the file
  bool snapshotWritten_ = false;
  int width_ = 0;
  int height_ = 0;
  int delivered_ = 0;
  int progressive_ = 0;
  int deinterlaced_ = 0;
};

struct StreamCase {
  const char* stream;
  int visibleWidth, visibleHeight;
  bool interlaced;
};

class OutputStreamSnapshot : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("stream_snapshot_" + std::to_string(GetParam().visibleWidth));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(OutputStreamSnapshot, DecodedPictureConvertsToABmpOthersCanRead) {
  const StreamCase c = GetParam();
  constexpr int kSnapshotIndex = 2;
  const fs::path bmp = dir_ / "snapshot.bmp";
  ConvertingSink sink(kSnapshotIndex, bmp);
  Decoder decoder(DetectCpuFeatures());
  decoder.SetPictureSink(&sink);
  decoder.Feed(ReadTestStream(c.stream));
  decoder.Flush();
  ASSERT_TRUE(sink.snapshotWritten_) << sink.delivered_ << " pictures delivered";
  if (c.interlaced) {
    EXPECT_GT(sink.deinterlaced_, 0);
  } else {
    EXPECT_EQ(sink.deinterlaced_, 0);
  }
  const int w = sink.width_;
  const int h = sink.height_;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);

  // ffmpeg reads the file back; its size shows in the number of bytes.
  ASSERT_TRUE(RunTool(Ffmpeg(bmp, "null", "bgr24", dir_ / "read.bgr")));
  const std::vector<uint8_t> read = ReadFile(dir_ / "read.bgr");
  ASSERT_EQ(read.size(), pixels * 3) << w << "x" << h;

  // Every pixel is the snapshot's conversion of the converted output pixel,
  // top row first once the reader has turned the bottom-up rows round.
  const size_t stride = sink.geometry_.RowStride();
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      const size_t pair = static_cast<size_t>(row) * stride + static_cast<size_t>(x / 2) * 4;
      const BgrPixel p = SnapshotPixel(sink.snapshot_[pair + static_cast<size_t>(x % 2) * 2],
                                       sink.snapshot_[pair + 1], sink.snapshot_[pair + 3]);
      const size_t at =
          (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
      ASSERT_EQ(read[at], p.b) << x << "," << row;
      ASSERT_EQ(read[at + 1], p.g) << x << "," << row;
      ASSERT_EQ(read[at + 2], p.r) << x << "," << row;
    }
  }

  // Over the visible area the colours agree with ffmpeg's own decode and
  // full-range conversion of the same picture, give or take chroma
  // interpolation, the combing filter and rounding.
  const std::string select = "select=eq(n\\," + std::to_string(kSnapshotIndex) + "),";
  ASSERT_TRUE(
      RunTool(Ffmpeg(TestStreamPath(c.stream), select + "scale=in_range=full:out_range=full",
                     "bgr24", dir_ / "reference.bgr")));
  const std::vector<uint8_t> reference = ReadFile(dir_ / "reference.bgr");
  const auto visibleRow = static_cast<size_t>(c.visibleWidth) * 3;
  ASSERT_EQ(reference.size(), visibleRow * static_cast<size_t>(c.visibleHeight));
  double difference = 0;
  for (size_t row = 0; row < static_cast<size_t>(c.visibleHeight); ++row) {
    for (size_t i = 0; i < visibleRow; ++i) {
      difference +=
          std::abs(read[row * static_cast<size_t>(w) * 3 + i] - reference[row * visibleRow + i]);
    }
  }
  EXPECT_LT(difference / static_cast<double>(reference.size()), 2.5);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, OutputStreamSnapshot,
    ::testing::Values(StreamCase{"mpeg2_progressive_352x288.m2v", 352, 288, false},
                      StreamCase{"mpeg2_interlaced_720x576.m2v", 720, 576, true},
                      StreamCase{"mpeg2_1920x1080.m2v", 1920, 1080, true}),
    [](const ::testing::TestParamInfo<StreamCase>& param) {
      return std::to_string(param.param.visibleWidth) + "x" +
             std::to_string(param.param.visibleHeight);
    });

}  // namespace
}  // namespace kovalmo
