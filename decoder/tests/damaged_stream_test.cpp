// Damaged streams: flipped bytes, cut units and dropped slices inside one
// closed group of pictures never crash the decoder, and every picture of the
// following groups comes out exactly as from the intact stream; input flagged
// discontinuous at picture boundaries loses nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "decoder/decoder.h"
#include "picture_digests.h"
#include "test_streams.h"

namespace kovalmo {
namespace {

constexpr size_t kPicturesPerGroup = 6;
constexpr size_t kGroups = 5;

// A digest of the visible area of the three planes of every shown picture.
class PictureHashes : public StampingSink {
 public:
  std::vector<uint64_t> hashes;

 protected:
  int DeliverPicture(DecodedPicture& p) override {
    testing::Fnv1a digest;
    const auto rows = [&](const uint8_t* plane, int stride, int width, int height) {
      for (int y = 0; y < height; ++y)
        digest.Add({plane + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(width)});
    };
    rows(p.planes[0], p.width, p.visibleWidth, p.visibleHeight);
    for (int c = 1; c < 3; ++c) rows(p.planes[c], p.width / 2, p.visibleWidth / 2, p.visibleHeight / 2);
    hashes.push_back(digest.h);
    return 0;
  }
};

std::vector<uint64_t> Decode(std::span<const uint8_t> stream) {
  PictureHashes sink;
  Decoder decoder(0);
  decoder.SetDiagnostics(nullptr);
  decoder.SetPictureSink(&sink);
  decoder.Feed(stream);
  decoder.Flush();
  return sink.hashes;
}

struct Unit {
  size_t start;  // offset of the start-code value byte
  size_t end;    // offset of the next 00 00 01, or the stream's end
  uint8_t code;
};

std::vector<Unit> Units(std::span<const uint8_t> s) {
  std::vector<Unit> units;
  for (size_t i = 3; i < s.size(); ++i) {
    if (s[i - 3] == 0 && s[i - 2] == 0 && s[i - 1] == 1) {
      if (!units.empty()) units.back().end = i - 3;
      units.push_back({i, s.size(), s[i]});
    }
  }
  return units;
}

bool IsSlice(const Unit& u) { return u.code >= 0x01 && u.code <= 0xAF; }

// The slice units of the second group of pictures.
std::vector<Unit> SlicesOfSecondGroup(const std::vector<uint8_t>& stream) {
  std::vector<Unit> slices;
  int groups = 0;
  for (const Unit& u : Units(stream)) {
    if (u.code == 0xB8) ++groups;
    if (groups == 2 && IsSlice(u)) slices.push_back(u);
  }
  return slices;
}

using Damage = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, std::mt19937&)>;

std::vector<uint8_t> FlipBytes(const std::vector<uint8_t>& stream, std::mt19937& rng) {
  std::vector<uint8_t> out = stream;
  const auto slices = SlicesOfSecondGroup(stream);
  for (int i = 0; i < 60; ++i) {
    const Unit& u = slices[rng() % slices.size()];
    const size_t at = u.start + 1 + rng() % (u.end - u.start - 1);
    out[at] ^= static_cast<uint8_t>(1 + rng() % 255);
  }
  return out;
}

// The stream without the part from `cutFrom(slice)` to its end of each slice
// of the second group that `chosen()` picks.
template <typename Chosen, typename CutFrom>
std::vector<uint8_t> CutSlices(const std::vector<uint8_t>& stream, Chosen chosen, CutFrom cutFrom) {
  std::vector<uint8_t> out;
  size_t from = 0;
  for (const Unit& u : SlicesOfSecondGroup(stream)) {
    if (!chosen()) continue;
    out.insert(out.end(), stream.begin() + static_cast<ptrdiff_t>(from),
               stream.begin() + static_cast<ptrdiff_t>(cutFrom(u)));
    from = u.end;
  }
  out.insert(out.end(), stream.begin() + static_cast<ptrdiff_t>(from), stream.end());
  return out;
}

// Removes the second half of slices, so they run into the next start code.
std::vector<uint8_t> CutUnits(const std::vector<uint8_t>& stream, std::mt19937& rng) {
  return CutSlices(stream, [&] { return rng() % 3 == 0; },
                   [](const Unit& u) { return u.start + (u.end - u.start) / 2; });
}

// Removes whole slices with their start codes.
std::vector<uint8_t> DropSlices(const std::vector<uint8_t>& stream, std::mt19937& rng) {
  return CutSlices(stream, [&] { return rng() % 2 == 0; }, [](const Unit& u) { return u.start - 3; });
}

// Cuts the stream inside the second group and resumes at the third.
std::vector<uint8_t> Truncate(const std::vector<uint8_t>& stream, std::mt19937& rng) {
  const auto slices = SlicesOfSecondGroup(stream);
  const Unit& u = slices[rng() % slices.size()];
  size_t resume = stream.size();
  int groups = 0;
  for (const Unit& v : Units(stream)) {
    if (v.code == 0xB3 && groups == 2) {
      resume = v.start - 3;
      break;
    }
    if (v.code == 0xB8) ++groups;
  }
  std::vector<uint8_t> out(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(u.start + 5));
  out.insert(out.end(), stream.begin() + static_cast<ptrdiff_t>(resume), stream.end());
  return out;
}

TEST(DamagedStream, RecoversAtTheNextIntactGroup) {
  const auto stream = ReadTestStream("mpeg2_gops_352x288.m2v");
  const auto clean = Decode(stream);
  ASSERT_EQ(clean.size(), kPicturesPerGroup * kGroups);
  ASSERT_FALSE(SlicesOfSecondGroup(stream).empty());
  const size_t intact = kPicturesPerGroup * (kGroups - 2);  // groups 3, 4 and 5

  const struct {
    const char* what;
    Damage damage;
  } cases[] = {{"flipped bytes", FlipBytes}, {"cut units", CutUnits}, {"dropped slices", DropSlices},
               {"stream cut and resumed", Truncate}};
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      std::mt19937 rng(seed);
      const auto damaged = c.damage(stream, rng);
      ASSERT_NE(damaged, stream) << c.what;
      const auto hashes = Decode(damaged);
      ASSERT_GE(hashes.size(), intact) << c.what << ", seed " << seed;
      EXPECT_NE(hashes, clean) << c.what << ", seed " << seed << ": the damage must show";
      EXPECT_TRUE(std::equal(clean.end() - static_cast<ptrdiff_t>(intact), clean.end(),
                             hashes.end() - static_cast<ptrdiff_t>(intact)))
          << c.what << ", seed " << seed;
    }
  }
}

// Feeds the stream one picture per input, each with the headers before it
// and flagged as a discontinuity, as demultiplexers of framed containers do
// where times jump back.
std::vector<uint64_t> DecodeFramedDiscontinuous(std::span<const uint8_t> stream) {
  PictureHashes sink;
  Decoder decoder(0);
  decoder.SetDiagnostics(nullptr);
  decoder.SetPictureSink(&sink);
  size_t from = 0;
  bool pictureSeen = false;
  for (const Unit& u : Units(stream)) {
    const bool startsFrame = u.code == 0x00 || u.code == 0xB3 || u.code == 0xB8;
    if (startsFrame && pictureSeen) {
      decoder.Feed(stream.subspan(from, u.start - 3 - from), 0, 0, true);
      from = u.start - 3;
      pictureSeen = false;
    }
    if (u.code == 0x00) pictureSeen = true;
  }
  decoder.Feed(stream.subspan(from), 0, 0, true);
  decoder.Flush();
  return sink.hashes;
}

TEST(DamagedStream, DiscontinuitiesAtPictureBoundariesLoseNothing) {
  for (const char* name : {"mpeg1_352x288.m1v", "mpeg2_gops_352x288.m2v"}) {
    const auto stream = ReadTestStream(name);
    const auto whole = Decode(stream);
    ASSERT_FALSE(whole.empty()) << name;
    EXPECT_EQ(DecodeFramedDiscontinuous(stream), whole) << name;
  }
}

}  // namespace
}  // namespace kovalmo
