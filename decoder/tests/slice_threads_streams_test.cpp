// Generated test streams, whole, damaged, cut and interrupted, decode to the
// same pictures on one, two and three slice threads, and decoders with slice
// threads run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "decoder/demux/program_stream.h"
#include "decoder/dsp/cpu.h"
#include "picture_digests.h"
#include "test_streams.h"

namespace kovalmo {
namespace {

using testing::DecodeDigests;
using testing::DigestSink;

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


// Slice units as byte ranges [start, end) of a stream, start at 00 00 01.
std::vector<std::pair<size_t, size_t>> SliceUnits(const std::vector<uint8_t>& s) {
  std::vector<std::pair<size_t, size_t>> units;
  bool inSlice = false;
  for (size_t i = 3; i < s.size(); ++i) {
    if (s[i - 3] != 0 || s[i - 2] != 0 || s[i - 1] != 1) continue;
    if (inSlice) units.back().second = i - 3;
    inSlice = s[i] >= 0x01 && s[i] <= 0xAF;
    if (inSlice) units.push_back({i - 3, s.size()});
  }
  return units;
}

using Damage = std::vector<uint8_t> (*)(const std::vector<uint8_t>&, std::mt19937&);

std::vector<uint8_t> FlipBytes(const std::vector<uint8_t>& s, std::mt19937& rng) {
  std::vector<uint8_t> out = s;
  for (int i = 0; i < 200; ++i) out[64 + rng() % (s.size() - 64)] ^= static_cast<uint8_t>(1 + rng() % 255);
  return out;
}

std::vector<uint8_t> CutBytes(const std::vector<uint8_t>& s, std::mt19937& rng) {
  std::vector<uint8_t> out = s;
  for (int i = 0; i < 30; ++i) {
    const size_t at = 64 + rng() % (out.size() - 1064);
    out.erase(out.begin() + static_cast<ptrdiff_t>(at), out.begin() + static_cast<ptrdiff_t>(at + rng() % 1000));
  }
  return out;
}

// Repeats slices right after themselves (two slices write the same row) and
// swaps neighbouring slices (rows out of order).
std::vector<uint8_t> RepeatAndSwapSlices(const std::vector<uint8_t>& s, std::mt19937& rng) {
  const auto units = SliceUnits(s);
  std::vector<uint8_t> out(s.begin(), s.begin() + static_cast<ptrdiff_t>(units.front().first));
  const auto append = [&](std::pair<size_t, size_t> u) {
    out.insert(out.end(), s.begin() + static_cast<ptrdiff_t>(u.first), s.begin() + static_cast<ptrdiff_t>(u.second));
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const bool adjacent = i + 1 < units.size() && units[i + 1].first == units[i].second;
    switch (rng() % 6) {
      case 1:
        append(units[i]);
        append(units[i]);
        break;
      case 2:
        if (adjacent) {
          append(units[i + 1]);
          append(units[i]);
          ++i;
          break;
        }
        [[fallthrough]];
      default:
        append(units[i]);
        break;
    }
    // The units between this slice (or pair) and the next slice.
    append({units[i].second, i + 1 < units.size() ? units[i + 1].first : s.size()});
  }
  return out;
}

TEST(SliceThreadsStreams, DamagedStreamsDecodeAsOnOneThread) {
  const struct {
    const char* name;
    Damage damage;
  } damages[] = {{"flipped bytes", FlipBytes}, {"cut bytes", CutBytes}, {"repeated and swapped slices", RepeatAndSwapSlices}};
  for (const char* stream : {"mpeg2_slices_720x576.m2v", "mpeg2_interlaced_720x576.m2v", "mpeg1_352x288.m1v"}) {
    const std::vector<uint8_t> intact = ReadTestStream(stream);
    ASSERT_GT(intact.size(), 10000u) << stream;
    for (const auto& d : damages) {
      std::mt19937 rng(5);
      const auto damaged = d.damage(intact, rng);
      const auto one = DecodeDigests(damaged, 1);
      EXPECT_GT(one.size(), 3u) << stream << ", " << d.name;
      EXPECT_EQ(DecodeDigests(damaged, 2), one) << stream << ", " << d.name;
      // Small pieces: slices are handed over from many samples.
      EXPECT_EQ(DecodeDigests(damaged, 2, 0, 1000), one) << stream << ", " << d.name << ", pieces";
    }
  }
}

// Feeds `stream` up to `cut`, then either marks a discontinuity and feeds the
// rest, or restarts the decoder and feeds `restart`.
std::vector<uint64_t> DecodeInterrupted(const std::vector<uint8_t>& stream, size_t cut,
                                        const std::vector<uint8_t>* restart, int threads) {
  Decoder decoder(0, threads);
  DigestSink sink;
  decoder.SetPictureSink(&sink);
  decoder.SetDiagnostics(nullptr);
  const std::span<const uint8_t> all(stream);
  decoder.Feed(all.first(cut));
  if (restart) {
    decoder.InitDecoder(0);
    decoder.Feed(*restart);
  } else {
    decoder.Feed(all.subspan(cut), 0, 0, true);
  }
  decoder.Flush();
  return sink.digests;
}

TEST(SliceThreadsStreams, PictureInterruptedByADiscontinuityOrARestartDecodesAsOnOneThread) {
  const std::vector<uint8_t> stream = ReadTestStream("mpeg2_interlaced_720x576.m2v");
  const auto slices = SliceUnits(stream);
  ASSERT_GT(slices.size(), 200u);
  // Inside a slice in the middle of a P picture, several pictures in.
  const size_t cut = (slices[150].first + slices[150].second) / 2;
  // After the restart the first picture lacks 20 rows, which keep the samples
  // of the record's previous picture.
  std::vector<uint8_t> restart(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(slices[10].first));
  restart.insert(restart.end(), stream.begin() + static_cast<ptrdiff_t>(slices[30].first), stream.end());
  const std::vector<uint8_t>* const cases[] = {nullptr, &restart};
  for (const std::vector<uint8_t>* then : cases) {
    const auto one = DecodeInterrupted(stream, cut, then, 1);
    EXPECT_GT(one.size(), 3u);
    EXPECT_EQ(DecodeInterrupted(stream, cut, then, 2), one) << (then ? "restart" : "discontinuity");
  }
}

TEST(SliceThreadsStreams, DecodersWithThreadsRunSideBySide) {
  const std::vector<uint8_t> a = ReadTestStream("mpeg2_slices_720x576.m2v");
  const std::vector<uint8_t> b = ReadTestStream("mpeg2_options_720x480.m2v");
  Decoder first(0, 2);
  Decoder second(0, 2);
  DigestSink firstSink;
  DigestSink secondSink;
  first.SetPictureSink(&firstSink);
  second.SetPictureSink(&secondSink);
  first.SetDiagnostics(nullptr);
  second.SetDiagnostics(nullptr);
  constexpr size_t kPiece = 5000;
  for (size_t at = 0; at < std::max(a.size(), b.size()); at += kPiece) {
    if (at < a.size()) first.Feed(std::span(a).subspan(at, std::min(kPiece, a.size() - at)));
    if (at < b.size()) second.Feed(std::span(b).subspan(at, std::min(kPiece, b.size() - at)));
  }
  first.Flush();
  second.Flush();
  EXPECT_EQ(firstSink.digests, DecodeDigests(a, 1));
  EXPECT_EQ(secondSink.digests, DecodeDigests(b, 1));
}

}  // namespace
}  // namespace kovalmo
