// A spumux-authored subtitle over decoded video: the DVD program stream's
// subpicture packs go to the units, its video to the decoder, and every
// picture is converted to YUY2 and overlaid at its presentation time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/delivery.h"
#include "filter/output/convert.h"
#include "filter/subpicture/overlay.h"

namespace kovalmo {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kWidth = 720;
constexpr int kHeight = 480;
// The authored image: a white bar over columns 100..199, rows 400..419.
constexpr int kLeft = 100, kRight = 199, kTop = 400, kBottom = 419;
constexpr uint8_t kWhiteY = 0xEB;

Bytes ReadFile(const std::string& name) {
  std::ifstream in(std::string(SUBPICTURE_STREAMS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<int64_t> PesTime(const uint8_t* pes) {
  if ((pes[7] & 0x80) == 0) return std::nullopt;
  const uint8_t* p = pes + 9;
  const uint64_t pts = (uint64_t{p[0]} >> 1 & 7) << 30 | uint64_t{p[1]} << 22 | (uint64_t{p[2]} >> 1) << 15 |
                       uint64_t{p[3]} << 7 | p[4] >> 1;
  return static_cast<int64_t>(pts * 1000 / 9);
}

struct Frame {
  int64_t t = 0;
  bool subtitleShown = false;  // every bar pixel's luma is the palette's white
  bool restUntouched = false;  // every byte outside the bar is the plain picture's
};

class OverlayingOutput : public StampingSink {
 public:
  explicit OverlayingOutput(SubpictureDoubleBuffer& units) : units_(units) {}
  std::vector<Frame> frames;

 protected:
  int DeliverPicture(DecodedPicture& picture) override {
    Bytes plain(kWidth * kHeight * 2, 0);
    ConvertPicture(plain, {kWidth, kHeight}, picture, MakeColourAdjust({}));
    Bytes overlaid = plain;
    DrawSubpictures(units_, {overlaid, kWidth, kHeight}, picture.pts);
    Frame f{picture.pts, true, true};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const size_t at = static_cast<size_t>(y * kWidth + x) * 2;
        if (x >= kLeft && x <= kRight && y >= kTop && y <= kBottom) {
          f.subtitleShown = f.subtitleShown && overlaid[at] == kWhiteY;
        } else {
          f.restUntouched = f.restUntouched && overlaid[at] == plain[at] && overlaid[at + 1] == plain[at + 1];
        }
      }
    frames.push_back(f);
    return 0;
  }

 private:
  SubpictureDoubleBuffer& units_;
};

TEST(SubtitleOverVideo, ShowsInItsRectangleForItsTimeOnly) {
  const Bytes stream = ReadFile("rectangle.mpg");
  SubpictureDoubleBuffer units;
  Palette16 white;
  white.fill({kWhiteY, 0x80, 0x80});
  units.SetPalette(white);
  units.SetCompositing(true);

  // The navigator sends subpicture units ahead of their pictures.
  int64_t subtitleStart = -1;
  for (size_t at = 0; at + 2048 <= stream.size(); at += 2048) {
    const std::span<const uint8_t> pack(&stream[at], 2048);
    const uint8_t* pes = &pack[14 + (pack[13] & 7u)];
    if (pes[3] != 0xBD) continue;
    const auto time = PesTime(pes);
    if (time && subtitleStart < 0) subtitleStart = *time;
    units.Receive(pack, time);
  }
  ASSERT_GT(subtitleStart, 0);

  OverlayingOutput output(units);
  Decoder decoder;
  decoder.SetPictureSink(&output);
  for (size_t at = 0; at + 2048 <= stream.size(); at += 2048) {
    const uint8_t* pack = &stream[at];
    const uint8_t* pes = pack + 14 + (pack[13] & 7u);
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] != 0xE0) continue;
    const size_t end = static_cast<size_t>(pes - pack) + 6 + (size_t{pes[4]} << 8 | pes[5]);
    const size_t begin = static_cast<size_t>(pes - pack) + 9 + pes[8];
    ASSERT_LE(end, 2048u);
    decoder.Feed({pack + begin, end - begin}, PesTime(pes).value_or(0));
  }
  decoder.Flush();

  // spumux shows the image for one second; its stop time is rounded to the
  // subpicture delay unit, so pictures within a frame of the end are not judged.
  const int64_t stop = subtitleStart + 10'000'000;
  int shown = 0, hidden = 0;
  ASSERT_GE(output.frames.size(), 60u);
  for (const Frame& f : output.frames) {
    EXPECT_TRUE(f.restUntouched) << f.t;
    if (f.t >= subtitleStart && f.t < stop - 400'000) {
      EXPECT_TRUE(f.subtitleShown) << f.t;
      ++shown;
    } else if (f.t < subtitleStart || f.t > stop + 400'000) {
      EXPECT_FALSE(f.subtitleShown) << f.t;
      ++hidden;
    }
  }
  EXPECT_GE(shown, 25);
  EXPECT_GE(hidden, 25);
}

}  // namespace
}  // namespace kovalmo
