// Subpicture streams authored by spumux from PNG images: assembled, timed
// and drawn where the images have their pixels.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "filter/subpicture/overlay.h"
#include "filter/subpicture/tests/authored_streams.h"

namespace kovalmo {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;
constexpr int kWidth = kAuthoredWidth;
constexpr int kHeight = kAuthoredHeight;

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
    std::optional<int64_t> time;
    if (PackStreamId(pack.data()) == 0xBD) {
      time = PackTime(pack.data());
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
    Play(ReadAuthoredFile(name + ".mpg"), authored_);
    image_ = ReadAuthoredFile(name + ".gray");
    ASSERT_EQ(image_.size(), size_t{kWidth * kHeight});
    // Every palette entry bright, so that any shown pixel stands out.
    Palette16 palette;
    palette.fill({kWhiteY, 0x80, 0x80});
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
