// Every generated test stream decodes to the same pictures on one, two and
// three slice threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder/demux/program_stream.h"
#include "decoder/dsp/cpu.h"
#include "picture_digests.h"
#include "test_streams.h"

namespace kovalmo {
namespace {

// The video elementary stream of a test stream (demultiplexed when it is a
// program stream).
std::vector<uint8_t> VideoOf(const std::vector<uint8_t>& file) {
  if (!LooksLikeProgramStream(file)) return file;
  std::vector<uint8_t> video;
  ProgramStreamDemuxer demuxer([&video](std::span<const uint8_t> payload) {
    video.insert(video.end(), payload.begin(), payload.end());
  });
  demuxer.Push(file);
  demuxer.Finish();
  return video;
}

TEST(SliceThreadsStreams, EveryTestStreamDecodesAsOnOneThread) {
  std::vector<std::filesystem::path> streams;
  for (const auto& entry : std::filesystem::directory_iterator(SOLVANTA_TEST_STREAMS_DIR))
    if (entry.path().filename().string().find(".tmp.") == std::string::npos) streams.push_back(entry.path());
  std::sort(streams.begin(), streams.end());
  ASSERT_GE(streams.size(), 10u);
  const uint32_t flags = DetectCpuFeatures();
  for (const auto& path : streams) {
    const std::vector<uint8_t> video = VideoOf(ReadTestStream(path.filename().string()));
    const auto one = testing::DecodeDigests(video, 1, flags);
    EXPECT_GT(one.size(), 3u) << path;
    for (const int threads : {2, 3}) EXPECT_EQ(testing::DecodeDigests(video, threads, flags), one) << path << ", " << threads << " threads";
  }
}

}  // namespace
}  // namespace kovalmo
