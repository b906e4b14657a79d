// The DVD program streams that make-subpicture-streams authors with spumux:
// reading them, the fields of their 2048-byte packs, and judging the
// pictures of rectangle.mpg with its subtitle drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kovalmo::test {

inline std::vector<uint8_t> ReadAuthoredFile(const std::string& name) {
  std::ifstream in(std::string(SUBPICTURE_STREAMS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The packet after the pack header and its stuffing.
inline const uint8_t* PackPacket(const uint8_t* pack) { return pack + 14 + (pack[13] & 7u); }

inline uint8_t PackStreamId(const uint8_t* pack) { return PackPacket(pack)[3]; }

// The PTS of a PES packet in 100 ns, if it carries one.
inline std::optional<int64_t> PesTime(const uint8_t* pes) {
  if ((pes[7] & 0x80) == 0) return std::nullopt;
  const uint8_t* p = pes + 9;
  const uint64_t pts = (uint64_t{p[0]} >> 1 & 7) << 30 | uint64_t{p[1]} << 22 | (uint64_t{p[2]} >> 1) << 15 |
                       uint64_t{p[3]} << 7 | p[4] >> 1;
  return static_cast<int64_t>(pts * 1000 / 9);
}

// The PTS of the pack's PES packet, if it has one (a system header has none).
inline std::optional<int64_t> PackTime(const uint8_t* pack) {
  if (PackStreamId(pack) == 0xBB) return std::nullopt;
  return PesTime(PackPacket(pack));
}

// The authored pictures are 720 x 480.
inline constexpr int kAuthoredWidth = 720;
inline constexpr int kAuthoredHeight = 480;
// The luma the tests give every palette entry, so that any drawn pixel reads so.
inline constexpr uint8_t kWhiteY = 0xEB;

// One YUY2 picture of rectangle.mpg at `t` (100 ns), judged against the same
// picture without the subtitle.
struct RectanglePicture {
  int64_t t = 0;
  bool barShown = false;       // every pixel of the bar has luma kWhiteY
  bool restUntouched = false;  // every byte outside the bar is the plain picture's
};

// rectangle.mpg's subtitle is a bar over columns 100..199, rows 400..419.
inline RectanglePicture JudgeRectangle(int64_t t, std::span<const uint8_t> overlaid,
                                       std::span<const uint8_t> plain) {
  RectanglePicture judged{t, true, true};
  for (int y = 0; y < kAuthoredHeight; ++y)
    for (int x = 0; x < kAuthoredWidth; ++x) {
      const size_t at = static_cast<size_t>(y * kAuthoredWidth + x) * 2;
      if (x >= 100 && x <= 199 && y >= 400 && y <= 419) {
        judged.barShown = judged.barShown && overlaid[at] == kWhiteY;
      } else {
        judged.restUntouched = judged.restUntouched && overlaid[at] == plain[at] && overlaid[at + 1] == plain[at + 1];
      }
    }
  return judged;
}

// The bar shows on the pictures of its second from `subtitleStart` and on no
// others, and nothing outside it changes. spumux rounds the stop time to its
// delay unit, so pictures within a frame of the end are not judged.
inline void ExpectBarForItsSecondOnly(const std::vector<RectanglePicture>& pictures, int64_t subtitleStart) {
  const int64_t stop = subtitleStart + 10'000'000;
  int shown = 0, hidden = 0;
  for (const RectanglePicture& p : pictures) {
    EXPECT_TRUE(p.restUntouched) << "picture at " << p.t;
    if (p.t >= subtitleStart && p.t < stop - 400'000) {
      EXPECT_TRUE(p.barShown) << "picture at " << p.t;
      ++shown;
    } else if (p.t < subtitleStart || p.t > stop + 400'000) {
      EXPECT_FALSE(p.barShown) << "picture at " << p.t;
      ++hidden;
    }
  }
  EXPECT_GE(shown, 25);
  EXPECT_GE(hidden, 25);
}

}  // namespace kovalmo::test
