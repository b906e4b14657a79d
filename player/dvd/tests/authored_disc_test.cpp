// What make-test-dvds writes into the discs, read back with libdvdread: the
// end-to-end checks rely on visible highlights and subtitles.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kDiscs = SOLVANTA_TEST_DVDS_DIR;

struct Rgb {
  int r, g, b;
};

// A palette entry is 0x00YYCrCb (ITU-R BT.601).
Rgb ToRgb(uint32_t ycrcb) {
  const double y = (ycrcb >> 16) & 0xff, cr = ((ycrcb >> 8) & 0xff) - 128.0, cb = (ycrcb & 0xff) - 128.0;
  auto clamp = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); };
  return {clamp(y + 1.402 * cr), clamp(y - 0.344 * cb - 0.714 * cr), clamp(y + 1.772 * cb)};
}

struct DiscDeleter {
  void operator()(dvd_reader_t* d) const { DVDClose(d); }
  void operator()(ifo_handle_t* i) const { ifoClose(i); }
  void operator()(dvd_file_t* f) const { DVDCloseFile(f); }
};
template <typename T>
using Owned = std::unique_ptr<T, DiscDeleter>;

// The colour and contrast of the pixel kind (0 background, 1 pattern,
// 2 emphasis 1, 3 emphasis 2) that is drawn opaque in a btn_coli word.
std::optional<std::pair<int, int>> OpaqueKind(uint32_t coli) {
  for (int kind = 0; kind < 4; ++kind) {
    const int contrast = static_cast<int>((coli >> (4 * kind)) & 0xf);
    const int colour = static_cast<int>((coli >> (16 + 4 * kind)) & 0xf);
    if (contrast == 0xf) return std::make_pair(kind, colour);
  }
  return std::nullopt;
}

TEST(AuthoredDisc, MenuButtonsHaveOpaqueSelectAndActionColours) {
  Owned<dvd_reader_t> dvd(DVDOpen((kDiscs + "/menus").c_str()));
  ASSERT_TRUE(dvd);
  Owned<ifo_handle_t> vts(ifoOpen(dvd.get(), 1));
  ASSERT_TRUE(vts && vts->pgci_ut && vts->pgci_ut->nr_of_lus > 0);
  const pgcit_t* menus = vts->pgci_ut->lu[0].pgcit;
  ASSERT_TRUE(menus && menus->nr_of_pgci_srp > 0 && menus->pgci_srp[0].pgc);
  uint32_t palette[16];
  std::memcpy(palette, menus->pgci_srp[0].pgc->palette, sizeof palette);

  Owned<dvd_file_t> vob(DVDOpenFile(dvd.get(), 1, DVD_READ_MENU_VOBS));
  ASSERT_TRUE(vob);
  unsigned char block[DVD_VIDEO_LB_LEN];
  ASSERT_EQ(DVDReadBlocks(vob.get(), 0, 1, block), 1);
  // Pack header (14), system header (24), PCI packet header (6), substream id.
  ASSERT_EQ(block[0x26 + 3], 0xbf);
  pci_t pci{};
  navRead_PCI(&pci, block + 0x2d);
  ASSERT_EQ(pci.hli.hl_gi.btn_ns, 3);

  // Every button draws its frame with colour group 1: yellow selected, red
  // activated, opaque both times.
  for (int b = 0; b < 3; ++b) EXPECT_EQ(pci.hli.btnit[b].btn_coln, 1) << "button " << b + 1;
  const struct {
    int which;  // 0 select, 1 action
    Rgb want;
  } cases[] = {{0, {255, 255, 0}}, {1, {255, 0, 0}}};
  for (const auto& c : cases) {
    const uint32_t coli = pci.hli.btn_colit.btn_coli[0][c.which];
    const auto opaque = OpaqueKind(coli);
    ASSERT_TRUE(opaque) << std::hex << "btn_coli " << coli;
    const Rgb got = ToRgb(palette[opaque->second]);
    EXPECT_NEAR(got.r, c.want.r, 40) << "which " << c.which;
    EXPECT_NEAR(got.g, c.want.g, 40) << "which " << c.which;
    EXPECT_NEAR(got.b, c.want.b, 40) << "which " << c.which;
  }
}

struct SpuArea {
  int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  uint16_t contrast = 0;  // the 0x04 command's four alpha nibbles
  uint16_t colours = 0;   // the 0x03 command's four palette indices
};

// The first subpicture unit of private stream 1 substream `id` in the
// title VOBs, reassembled from its PES packets; its first display control
// sequence gives the display area and contrast.
std::optional<SpuArea> FirstUnitArea(dvd_file_t* vob, int id) {
  std::vector<uint8_t> unit;
  size_t need = 0;
  unsigned char block[DVD_VIDEO_LB_LEN];
  const ssize_t blocks = DVDFileSize(vob);
  for (int lb = 0; lb < blocks; ++lb) {
    if (DVDReadBlocks(vob, lb, 1, block) != 1) return std::nullopt;
    size_t i = 14 + (block[13] & 7);
    while (i + 9 <= sizeof block && block[i] == 0 && block[i + 1] == 0 && block[i + 2] == 1) {
      const size_t length = (static_cast<size_t>(block[i + 4]) << 8) | block[i + 5];
      const size_t end = std::min(i + 6 + length, sizeof block);
      if (block[i + 3] == 0xbd) {
        const size_t payload = i + 9 + block[i + 8];
        if (payload < end && block[payload] == id) {
          unit.insert(unit.end(), block + payload + 1, block + end);
          if (need == 0 && unit.size() >= 2) need = (static_cast<size_t>(unit[0]) << 8) | unit[1];
        }
      }
      i = end;
    }
    if (need != 0 && unit.size() >= need) break;
  }
  if (need < 4 || unit.size() < need) return std::nullopt;
  SpuArea area;
  size_t p = ((static_cast<size_t>(unit[2]) << 8) | unit[3]) + 4;  // past delay and next offset
  while (p < need && unit[p] != 0xff) {
    switch (unit[p]) {
      case 0x00: case 0x01: case 0x02: p += 1; break;
      case 0x03:
        if (p + 3 > need) return std::nullopt;
        area.colours = static_cast<uint16_t>((unit[p + 1] << 8) | unit[p + 2]);
        p += 3;
        break;
      case 0x04:
        if (p + 3 > need) return std::nullopt;
        area.contrast = static_cast<uint16_t>((unit[p + 1] << 8) | unit[p + 2]);
        p += 3;
        break;
      case 0x05:
        if (p + 7 > need) return std::nullopt;
        area.x0 = (unit[p + 1] << 4) | (unit[p + 2] >> 4);
        area.x1 = ((unit[p + 2] & 0xf) << 8) | unit[p + 3];
        area.y0 = (unit[p + 4] << 4) | (unit[p + 5] >> 4);
        area.y1 = ((unit[p + 5] & 0xf) << 8) | unit[p + 6];
        p += 7;
        break;
      case 0x06: p += 5; break;
      default: return std::nullopt;
    }
  }
  return area;
}

TEST(AuthoredDisc, SubtitleStreamsAreVisibleBarsInTheirOwnPlaces) {
  Owned<dvd_reader_t> dvd(DVDOpen((kDiscs + "/menus").c_str()));
  ASSERT_TRUE(dvd);
  Owned<ifo_handle_t> vts(ifoOpen(dvd.get(), 1));
  ASSERT_TRUE(vts && vts->vts_pgcit && vts->vts_pgcit->nr_of_pgci_srp > 0);
  uint32_t palette[16];
  std::memcpy(palette, vts->vts_pgcit->pgci_srp[0].pgc->palette, sizeof palette);
  Owned<dvd_file_t> vob(DVDOpenFile(dvd.get(), 1, DVD_READ_TITLE_VOBS));
  ASSERT_TRUE(vob);
  // Stream 1 (0x20) a bar near the bottom, stream 2 (0x21) one near the top,
  // both 480x40 at x 120.
  const struct {
    int id, y0;
  } cases[] = {{0x20, 470}, {0x21, 60}};
  for (const auto& c : cases) {
    const auto area = FirstUnitArea(vob.get(), c.id);
    ASSERT_TRUE(area) << "substream " << c.id;
    EXPECT_LE(area->x0, 120) << c.id;
    EXPECT_GE(area->x1, 599) << c.id;
    EXPECT_LE(area->y0, c.y0) << c.id;
    EXPECT_GE(area->y1, c.y0 + 39) << c.id;
    EXPECT_LT(area->y1 - area->y0, 100) << c.id;
    // Opaque white and an opaque rim: a unit whose colour indices are all 0
    // is drawn in the decoder's fixed grey, whatever the palette says.
    EXPECT_NE(area->colours, 0) << "substream " << c.id;
    bool white = false;
    for (int kind = 0; kind < 4; ++kind) {
      if (((area->contrast >> (4 * kind)) & 0xf) != 0xf) continue;
      const Rgb got = ToRgb(palette[(area->colours >> (4 * kind)) & 0xf]);
      white = white || std::min({got.r, got.g, got.b}) > 215;
    }
    EXPECT_TRUE(white) << "substream " << c.id << std::hex << " contrast " << area->contrast << " colours "
                       << area->colours;
  }
}

}  // namespace
