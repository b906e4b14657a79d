// The kovalmo-decode command line: output formats, errors and exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "decoder/tests/stream_builder.h"
#include "decoder/tests/test_streams.h"
#include "tools/md5.h"

namespace kovalmo {
namespace {

struct ToolRun {
  // Is -1 if the command could not be started or did not exit normally, a value no test expects.
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the tool with `arguments` (our own test paths and options, quoted).
ToolRun Decode(const std::string& arguments) {
  // ctest runs the tests of this file in parallel processes: one file each.
  const std::string errPath = ::testing::TempDir() + "kovalmo_decode_stderr_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  // The shell splits this line, so paths with spaces need the single quotes, and a path must not
  // contain one itself. The pipe carries standard output alone, which is why error text goes to a
  // file; each run overwrites it, so a later call in the same test does not see old messages.
  const std::string command = std::string("'") + KOVALMO_DECODE + "' " + arguments + " 2>'" + errPath + "'";
  ToolRun run{};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, {}, {}};
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  // The pipe has been read to its end by now. pclose waits for the command to finish, so the error
  // file is complete when it is opened below.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  run.err = text.str();
  return run;
}

std::string Stream(const std::string& name) { return "'" + TestStreamPath(name) + "'"; }

// Writes a stream made of `units` to a file of the test's own; returns its quoted path.
std::string WriteStream(const std::vector<testing::Unit>& units) {
  // Named after the running test, so a second call within one test replaces the first stream. Run
  // the tool on a stream before writing the next.
  const std::string path = ::testing::TempDir() + "kovalmo_decode_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".m2v";
  const std::vector<uint8_t> bytes = testing::Join(units);
  // The temporary stream is closed at the end of this statement, so the data is on file before the
  // tool is started.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return "'" + path + "'";
}

// An MPEG-2 I frame, or an I field pair in the order given.
void AddPicture(std::vector<testing::Unit>& units, int firstStructure = kFramePicture) {
  const int second = firstStructure == kTopField ? kBottomField : kTopField;
  // A frame picture returns after the first pass. A field pair takes both: starting with
  // kBottomField, the bottom field is written first and the top field second, each with its own
  // header, extension and slice.
  for (const int structure : {firstStructure, second}) {
    testing::CodingExtension e;
    e.structure = structure;
    // MPEG-2 requires both flags to be zero in field pictures; the order of a field pair follows
    // from the order of its pictures instead.
    e.topFieldFirst = structure == kFramePicture;
    e.progressiveFrame = structure == kFramePicture;
    units.push_back(testing::PictureHeader(kPictureI));
    units.push_back(testing::PictureCodingExtension(e));
    units.push_back(testing::EmptySlice());
    if (structure == kFramePicture) return;
  }
}

// Without a line break find returns npos, and the whole text is the result.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A full luma plane and two chroma planes of a quarter each: 101376 * 3 / 2 = 152064 bytes.
constexpr size_t kFrameBytes = 352 * 288 * 3 / 2;

// Recomputes the digests from the raw pictures, so the two formats check each other and no digest
// needs to be stored in the test.
TEST(KovalmoDecodeTest, I420AndMd5DescribeTheSamePictures) {
  const ToolRun raw = Decode("--cpu-flags 0 --format i420 " + Stream("mpeg2_progressive_352x288.m2v"));
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // Has to stop the test on a mismatch, because the loop below reads twelve pictures from this
  // buffer by offset.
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

  // Two threads must produce the same text byte for byte, which covers the order of the pictures
  // as well as their content.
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
  // A search that may match only at position 0 tests for a prefix; the rest of the header is left
  // open here.
  EXPECT_EQ(header.rfind("YUV4MPEG2 W720 H576 F25:1 ", 0), 0u) << header;
  size_t frames = 0;
  std::string marker;
  std::vector<char> picture(720 * 576 * 3 / 2);
  // Picture data can contain line breaks, so only the marker is read as a line. The read of
  // exactly 622080 bytes then leaves the file at the next marker, and the loop ends when no
  // further marker follows.
  while (std::getline(file, marker)) {
    ASSERT_EQ(marker, "FRAME");
    ASSERT_TRUE(file.read(picture.data(), static_cast<std::streamsize>(picture.size())));
    ++frames;
  }
  EXPECT_EQ(frames, 10u);
}

// Exit code 2 stands for a faulty command line and 1 for input that cannot be opened or holds no
// video.
TEST(KovalmoDecodeTest, BadUsageAndUnusableInputFailWithAMessage) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  const std::string missing = "'" + ::testing::TempDir() + "no such file.m2v'";
  // A file that exists and opens but is plain text, so the failure comes from its content.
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
    // Expectations rather than assertions, so one failing case does not hide the others; the
    // arguments in the message tell which one it was.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
  }
}

TEST(KovalmoDecodeTest, Y4mHeaderGivesFieldOrderAndSampleAspect) {
  struct Case {
    int aspectCode;
    int progressive;
    int firstStructure;
    std::string header;
  };
  const Case cases[] = {
      {2, 0, kTopField, "YUV4MPEG2 W720 H576 F25:1 It A16:15 C420mpeg2"},
      {3, 0, kBottomField, "YUV4MPEG2 W720 H576 F25:1 Ib A64:45 C420mpeg2"},
      {1, 1, kFramePicture, "YUV4MPEG2 W720 H576 F25:1 Ip A1:1 C420mpeg2"},
  };
  for (const Case& c : cases) {
    std::vector<testing::Unit> units = {testing::SequenceHeader(720, 576, 3, c.aspectCode),
                                        testing::SequenceExtension(c.progressive)};
    AddPicture(units, c.firstStructure);
    units.push_back(testing::SequenceEnd());
    const ToolRun run = Decode(WriteStream(units));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FirstLine(run.out), c.header);
  }
}

// Two sequences of different sizes, the first ended by the second's header
// alone (no sequence end code).
std::vector<testing::Unit> SizeChangingStream() {
  std::vector<testing::Unit> units = {testing::SequenceHeader(16, 16), testing::SequenceExtension(1)};
  AddPicture(units);
  // The new size takes effect here without an end code before it, so the tool has to finish the
  // first sequence on its own.
  units.push_back(testing::SequenceHeader(32, 16));
  units.push_back(testing::SequenceExtension(1));
  AddPicture(units);
  return units;
}

// Raw output has no header and can simply continue with the larger picture: 384 + 768 = 1152
// bytes. A Y4M header states one size for the whole file, so that format must stop with an error
// after the first picture.
TEST(KovalmoDecodeTest, SizeChangeShowsEveryPictureButEndsY4mBeforeTheNewSize) {
  const std::string stream = WriteStream(SizeChangingStream());
  const ToolRun raw = Decode("--format i420 " + stream);
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  EXPECT_EQ(raw.out.size(), 16u * 16 * 3 / 2 + 32u * 16 * 3 / 2);

  const ToolRun y4m = Decode("--format y4m " + stream);
  EXPECT_EQ(y4m.exitCode, 1);
  EXPECT_NE(y4m.err.find("the picture size changes from 16x16 to 32x16"), std::string::npos) << y4m.err;
  const std::string header = FirstLine(y4m.out);
  EXPECT_EQ(header.rfind("YUV4MPEG2 W16 H16 ", 0), 0u) << header;
  // After the header come its line break, the six bytes of the FRAME line and 384 bytes of
  // picture, 391 in all.
  EXPECT_EQ(y4m.out.size(), header.size() + 1 + 6 + 16 * 16 * 3 / 2) << "one FRAME of 16x16 and nothing more";
  EXPECT_NE(y4m.err.find("1 pictures shown, 0 skipped"), std::string::npos) << y4m.err;
}

// The size must be turned down with an error that names it, and with exit code 1, as for other
// input the tool cannot use.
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
