// A spumux-authored subtitle over decoded video: the DVD program stream's
// subpicture packs go to the units, its video to the decoder, and every
// picture is converted to YUY2 and overlaid at its presentation time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/delivery.h"
#include "filter/output/convert.h"
#include "filter/subpicture/overlay.h"
#include "filter/subpicture/tests/authored_streams.h"

namespace kovalmo {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

// Picture sink that converts each decoded picture to YUY2, draws the units over a copy at the
// picture's time and keeps the verdict of comparing the two. The units are held by reference: they
// must outlive the sink and be filled before the first picture arrives.
class OverlayingOutput : public StampingSink {
 public:
  explicit OverlayingOutput(SubpictureDoubleBuffer& units) : units_(units) {}
  std::vector<RectanglePicture> pictures;

 protected:
  int DeliverPicture(DecodedPicture& picture) override {
    const OutputGeometry geometry{kAuthoredWidth, kAuthoredHeight};
    Bytes plain(kAuthoredWidth * kAuthoredHeight * 2, 0);
    ConvertPicture(plain, geometry, picture, MakeColourAdjust({}));
    // The copy is taken before drawing, so a difference between the two buffers can come only from
    // the subpicture.
    Bytes overlaid = plain;
    DrawSubpictures(units_, {overlaid, kAuthoredWidth, kAuthoredHeight}, picture.pts);
    pictures.push_back(JudgeRectangle(picture.pts, overlaid, plain));
    return 0;
  }

 private:
  SubpictureDoubleBuffer& units_;
};

TEST(SubtitleOverVideo, ShowsInItsRectangleForItsTimeOnly) {
  const Bytes stream = ReadAuthoredFile("rectangle.mpg");
  SubpictureDoubleBuffer units;
  Palette16 white;
  // With every entry white, the subtitle is bright whichever palette index it uses.
  white.fill({kWhiteY, 0x80, 0x80});
  units.SetPalette(white);
  units.SetCompositing(true);

  // The navigator sends subpicture units ahead of their pictures.
  int64_t subtitleStart = -1;
  for (size_t at = 0; at + 2048 <= stream.size(); at += 2048) {
    const std::span<const uint8_t> pack(&stream[at], 2048);
    const uint8_t* pes = PackPacket(pack.data());
    if (pes[3] != 0xBD) continue;
    const auto time = PesTime(pes);
    // Only the first stamp counts as the subtitle's start; it stays -1 if no subpicture packet has
    // a time, which the assertion below catches.
    if (time && subtitleStart < 0) subtitleStart = *time;
    units.Receive(pack, time);
  }
  ASSERT_GT(subtitleStart, 0);

  OverlayingOutput output(units);
  Decoder decoder;
  decoder.SetPictureSink(&output);
  for (size_t at = 0; at + 2048 <= stream.size(); at += 2048) {
    const uint8_t* pack = &stream[at];
    const uint8_t* pes = PackPacket(pack);
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] != 0xE0) continue;
    // The packet length counts the bytes after the first six: a packet at offset 14 with length
    // bytes 07 EC (2028) ends at 14 + 6 + 2028 = 2048.
    const size_t end = static_cast<size_t>(pes - pack) + 6 + (size_t{pes[4]} << 8 | pes[5]);
    // The video data follows nine fixed header bytes and pes[8] optional ones, so a packet at 14
    // with a 5-byte time stamp starts its data at 28.
    const size_t begin = static_cast<size_t>(pes - pack) + 9 + pes[8];
    ASSERT_LE(end, 2048u);
    decoder.Feed({pack + begin, end - begin}, PesTime(pes).value_or(0));
  }
  // Pictures the decoder still holds must reach the sink before the results are judged.
  decoder.Flush();

  ASSERT_GE(output.pictures.size(), 60u);
  ExpectBarForItsSecondOnly(output.pictures, subtitleStart);
}

}  // namespace
}  // namespace kovalmo
