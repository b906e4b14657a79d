// Subpicture streams authored by spumux from PNG images: assembled, timed
// and drawn where the images have their pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "filter/subpicture/overlay.h"

namespace kovalmo {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kWidth = 720;
constexpr int kHeight = 480;

Bytes ReadFile(const std::string& name) {
  std::ifstream in(std::string(SUBPICTURE_STREAMS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The PTS of a pack's PES packet in 100 ns, if it has one.
std::optional<int64_t> PackTime(std::span<const uint8_t> pack) {
  const size_t pes = 14 + (pack[13] & 7u);
  if (pack[pes + 3] == 0xBB || (pack[pes + 7] & 0x80) == 0) return std::nullopt;
  const uint8_t* p = &pack[pes + 9];
  const uint64_t pts = (uint64_t{p[0]} >> 1 & 7) << 30 | uint64_t{p[1]} << 22 | (uint64_t{p[2]} >> 1) << 15 |
                       uint64_t{p[3]} << 7 | p[4] >> 1;
  return static_cast<int64_t>(pts * 1000 / 9);
}

struct Authored {
  SubpictureDoubleBuffer units;
  int64_t pts = -1;
  int subpicturePacks = 0;
};

// Feeds every pack of the program stream to the units, as the navigator
// would send the packs of subpicture stream 0 (and, ignored, the rest).
void Play(const Bytes& stream, Authored& out) {
  for (size_t at = 0; at + 2048 <= stream.size(); at += 2048) {
    const std::span<const uint8_t> pack(&stream[at], 2048);
    const size_t pes = 14 + (pack[13] & 7u);
    const bool subpicture = pack[pes + 3] == 0xBD;
    std::optional<int64_t> time;
    if (subpicture) {
      time = PackTime(pack);
      if (time && out.pts < 0) out.pts = *time;
      ++out.subpicturePacks;
    }
    out.units.Receive(pack, time);
  }
}

// Draws the units at `t` over a black picture: true where a pixel changed.
std::vector<bool> Drawn(SubpictureDoubleBuffer& units, int64_t t) {
  Bytes picture(kWidth * kHeight * 2, 0);
  DrawSubpictures(units, {picture, kWidth, kHeight}, t);
  std::vector<bool> drawn(kWidth * kHeight);
  for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = picture[2 * i] != 0;
  return drawn;
}

class Spumux : public ::testing::Test {
 protected:
  void Author(const std::string& name) {
    Play(ReadFile(name + ".mpg"), authored_);
    image_ = ReadFile(name + ".gray");
    ASSERT_EQ(image_.size(), size_t{kWidth * kHeight});
    // Every palette entry bright, so that any shown pixel stands out.
    Palette16 palette;
    palette.fill({0xEB, 0x80, 0x80});
    authored_.units.SetPalette(palette);
    authored_.units.SetCompositing(true);
  }
  // Pixels the image shows (black is its transparent colour).
  void ExpectDrawnWhereTheImageIs(const std::vector<bool>& drawn) {
    int mismatches = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
      if (drawn[i] != (image_[i] != 0) && ++mismatches < 5)
        ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth;
    EXPECT_EQ(mismatches, 0);
  }

  Authored authored_;
  Bytes image_;
};

TEST_F(Spumux, ARectangleShowsForItsSecond) {
  Author("rectangle");
  ASSERT_EQ(authored_.subpicturePacks, 1);
  CSubpictureUnit& unit = authored_.units.Unit(1);
  ASSERT_EQ(unit.State, UnitState::Parsed);
  EXPECT_EQ(unit.Pts, authored_.pts);

  const auto before = Drawn(authored_.units, authored_.pts - 1);
  EXPECT_EQ(std::count(before.begin(), before.end(), true), 0);
  ExpectDrawnWhereTheImageIs(Drawn(authored_.units, authored_.pts));
  EXPECT_EQ(unit.AreaX, 100);
  EXPECT_EQ(unit.AreaY, 400);
  ExpectDrawnWhereTheImageIs(Drawn(authored_.units, authored_.pts + 9'000'000));
  const auto after = Drawn(authored_.units, authored_.pts + 11'000'000);
  EXPECT_EQ(std::count(after.begin(), after.end(), true), 0);
  EXPECT_EQ(unit.State, UnitState::Finished);
}

TEST_F(Spumux, AUnitOverSeveralPacksIsAssembledAndDrawnPixelForPixel) {
  Author("noise");
  ASSERT_GE(authored_.subpicturePacks, 3);
  CSubpictureUnit& unit = authored_.units.Unit(1);
  ASSERT_EQ(unit.State, UnitState::Parsed);
  EXPECT_EQ(unit.Length, static_cast<uint32_t>(unit.Data[0] << 8 | unit.Data[1]));
  ExpectDrawnWhereTheImageIs(Drawn(authored_.units, authored_.pts + 5'000'000));
}

}  // namespace
}  // namespace kovalmo
