// The kovalmo-decode command line: output formats, errors and exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "decoder/tests/test_streams.h"
#include "tools/md5.h"

namespace kovalmo {
namespace {

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the tool with `arguments` (our own test paths and options, quoted).
ToolRun Decode(const std::string& arguments) {
  // ctest runs the tests of this file in parallel processes: one file each.
  const std::string errPath = ::testing::TempDir() + "kovalmo_decode_stderr_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  const std::string command = std::string("'") + KOVALMO_DECODE + "' " + arguments + " 2>'" + errPath + "'";
  ToolRun run{};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, {}, {}};
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  run.err = text.str();
  return run;
}

std::string Stream(const std::string& name) { return "'" + TestStreamPath(name) + "'"; }

constexpr size_t kFrameBytes = 352 * 288 * 3 / 2;

TEST(KovalmoDecodeTest, I420AndMd5DescribeTheSamePictures) {
  const ToolRun raw = Decode("--cpu-flags 0 --format i420 " + Stream("mpeg2_progressive_352x288.m2v"));
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  ASSERT_EQ(raw.out.size(), 12 * kFrameBytes);
  EXPECT_NE(raw.err.find("12 pictures shown, 0 skipped, 352x288"), std::string::npos) << raw.err;

  const ToolRun md5 = Decode("--cpu-flags 0 --format md5 " + Stream("mpeg2_progressive_352x288.m2v"));
  ASSERT_EQ(md5.exitCode, 0) << md5.err;
  std::istringstream lines(md5.out);
  for (size_t i = 0; i < 12; ++i) {
    size_t index = 0;
    std::string digest;
    ASSERT_TRUE(lines >> index >> digest);
    Md5 expected;
    expected.Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(raw.out.data()) + i * kFrameBytes,
                                             kFrameBytes));
    EXPECT_EQ(index, i);
    EXPECT_EQ(digest, expected.HexDigest()) << "picture " << i;
  }

  const ToolRun threaded =
      Decode("--cpu-flags 0 --threads 2 --format md5 " + Stream("mpeg2_progressive_352x288.m2v"));
  ASSERT_EQ(threaded.exitCode, 0) << threaded.err;
  EXPECT_EQ(threaded.out, md5.out);
}

TEST(KovalmoDecodeTest, Y4mFramesFollowTheHeaderAndProgramStreamsAreDemultiplexed) {
  const std::string out = ::testing::TempDir() + "kovalmo_decode_test.y4m";
  const ToolRun run = Decode("--cpu-flags auto -o '" + out + "' " + Stream("mpeg2_program_720x576.mpg"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.empty());
  std::ifstream file(out, std::ios::binary);
  std::string header;
  std::getline(file, header);
  EXPECT_EQ(header.rfind("YUV4MPEG2 W720 H576 F25:1 ", 0), 0u) << header;
  size_t frames = 0;
  std::string marker;
  std::vector<char> picture(720 * 576 * 3 / 2);
  while (std::getline(file, marker)) {
    ASSERT_EQ(marker, "FRAME");
    ASSERT_TRUE(file.read(picture.data(), static_cast<std::streamsize>(picture.size())));
    ++frames;
  }
  EXPECT_EQ(frames, 10u);
}

TEST(KovalmoDecodeTest, BadUsageAndUnusableInputFailWithAMessage) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const std::string missing = "'" + ::testing::TempDir() + "no such file.m2v'";
  const std::string notVideo = "'" + std::string(SOLVANTA_SOURCE_DIR) + "/tools/CMakeLists.txt'";
  const Case cases[] = {
      {"--speed 3 " + Stream("mpeg1_352x288.m1v"), 2, "unknown option '--speed'"},
      {"--format png " + Stream("mpeg1_352x288.m1v"), 2, "unknown format 'png'"},
      {"--cpu-flags fast " + Stream("mpeg1_352x288.m1v"), 2, "--cpu-flags takes a number"},
      {"--threads 0 " + Stream("mpeg1_352x288.m1v"), 2, "--threads takes a number from 1 to 16"},
      {"--format null", 2, "no INPUT given"},
      {missing, 1, "cannot open"},
      {"--format null " + notVideo, 1, "no MPEG-1/MPEG-2 video pictures found"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Decode(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
  }
}

TEST(KovalmoDecodeTest, OversizedStreamIsRefused) {
  // A sequence header for 3840x2160 followed by a picture and a slice.
  const std::vector<uint8_t> stream = {0, 0, 1, 0xB3, 0xF0, 0x08, 0x70, 0x13, 0xFF, 0xFF, 0xE0, 0x18,
                                       0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8, 0, 0, 1, 0x01, 0x08, 0x00};
  const std::string path = ::testing::TempDir() + "kovalmo_decode_uhd.m2v";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), stream.size());
  const ToolRun run = Decode("--format null '" + path + "'");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("picture size 3840x2160 is not supported"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kovalmo
