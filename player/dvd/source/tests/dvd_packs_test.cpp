#include "player/dvd/source/dvd_packs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "player/dvd/source/timeline.h"

namespace solvanta::dvd {
namespace {

// A 2048-byte MPEG-2 pack holding one PES packet with stream `id`; for
// private stream 1 the payload starts with `substream`.
std::vector<uint8_t> Pack(uint8_t id, int substream = -1, std::optional<int64_t> pts = {},
                          uint8_t stuffing = 0) {
  std::vector<uint8_t> b(2048, 0xFF);
  const uint8_t header[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3,
                            static_cast<uint8_t>(0xF8 | stuffing)};
  std::copy(std::begin(header), std::end(header), b.begin());
  std::size_t at = 14 + stuffing;
  const std::size_t length = 2048 - at - 6;
  b[at] = 0;
  b[at + 1] = 0;
  b[at + 2] = 1;
  b[at + 3] = id;
  b[at + 4] = static_cast<uint8_t>(length >> 8);
  b[at + 5] = static_cast<uint8_t>(length);
  if (id == 0xBE || id == 0xBF) return b;
  b[at + 6] = 0x81;
  b[at + 7] = pts ? 0x80 : 0x00;
  b[at + 8] = pts ? 5 : 0;
  std::size_t payload = at + 9;
  if (pts) {
    const int64_t p = *pts;
    b[payload++] = static_cast<uint8_t>(0x21 | ((p >> 29) & 0x0E));
    b[payload++] = static_cast<uint8_t>(p >> 22);
    b[payload++] = static_cast<uint8_t>(((p >> 14) & 0xFE) | 1);
    b[payload++] = static_cast<uint8_t>(p >> 7);
    b[payload++] = static_cast<uint8_t>(((p << 1) & 0xFE) | 1);
  }
  if (substream >= 0) b[payload] = static_cast<uint8_t>(substream);
  return b;
}

struct PackCase {
  const char* name;
  uint8_t id;
  int substream;
  PackStream stream;
  int number;
  std::size_t payloadOffset;  // with a 5-byte PTS and no stuffing
};

TEST(DvdPacks, StreamsNumbersAndPayloads) {
  const PackCase cases[] = {
      {"video", 0xE0, -1, PackStream::Video, 0, 28},
      {"mpeg audio 2", 0xC1, -1, PackStream::MpegAudio, 1, 28},
      {"ac3 3", 0xBD, 0x82, PackStream::Ac3, 2, 32},
      {"dts 1", 0xBD, 0x88, PackStream::Dts, 0, 32},
      {"lpcm keeps its header after the frame count", 0xBD, 0xA1, PackStream::Lpcm, 1, 30},
      {"subpicture 2", 0xBD, 0x21, PackStream::Subpicture, 1, 29},
      {"subpicture 32", 0xBD, 0x3F, PackStream::Subpicture, 31, 29},
      {"unknown substream", 0xBD, 0xFF, PackStream::Other, 0, 0},
      {"unknown stream id", 0xE5, -1, PackStream::Other, 0, 0},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> pack = Pack(c.id, c.substream, int64_t{0x1'2345'6789});
    const std::optional<PackInfo> info = ParsePack(pack);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->stream, c.stream);
    EXPECT_EQ(info->number, c.number);
    if (c.stream == PackStream::Other) continue;
    EXPECT_EQ(info->pts, int64_t{0x1'2345'6789});
    EXPECT_EQ(info->payloadOffset, c.payloadOffset);
    EXPECT_EQ(info->payloadOffset + info->payloadSize, 2048u);
  }
}

TEST(DvdPacks, StuffingSystemHeaderAndNoPts) {
  const std::optional<PackInfo> stuffed = ParsePack(Pack(0xE0, -1, std::nullopt, 3));
  ASSERT_TRUE(stuffed);
  EXPECT_EQ(stuffed->stream, PackStream::Video);
  EXPECT_FALSE(stuffed->pts);
  EXPECT_EQ(stuffed->payloadOffset, 14u + 3 + 9);

  // The first pack of a VOBU: a system header, then the navigation packet.
  std::vector<uint8_t> nav(2048, 0);
  const uint8_t start[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8,
                           0, 0, 1, 0xBB, 0, 2, 0xAA, 0xBB, 0, 0, 1, 0xBF, 0x03, 0xD4};
  std::copy(std::begin(start), std::end(start), nav.begin());
  const std::optional<PackInfo> info = ParsePack(nav);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->stream, PackStream::Navigation);
  EXPECT_EQ(info->payloadOffset, 28u);
}

TEST(DvdPacks, SequenceEndPackIsAnUntimedVideoPackOfOneEndCode) {
  const std::array<uint8_t, 2048> pack = SequenceEndPack();
  const std::optional<PackInfo> info = ParsePack(pack);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->stream, PackStream::Video);
  EXPECT_FALSE(info->pts);
  ASSERT_EQ(info->payloadOffset + info->payloadSize, pack.size()) << "the PES packet fills the pack";
  const std::span<const uint8_t> payload(pack.data() + info->payloadOffset, info->payloadSize);
  constexpr uint8_t kEndCode[] = {0, 0, 1, 0xB7};
  EXPECT_TRUE(std::equal(std::begin(kEndCode), std::end(kEndCode), payload.begin()));
  EXPECT_TRUE(std::all_of(payload.begin() + 4, payload.end(), [](uint8_t b) { return b == 0; }));
}

TEST(DvdPacks, BrokenPacksAreRefused) {
  std::vector<uint8_t> notAPack = Pack(0xE0);
  notAPack[3] = 0xB3;
  std::vector<uint8_t> mpeg1 = Pack(0xE0);
  mpeg1[4] = 0x21;
  std::vector<uint8_t> tooLong = Pack(0xE0);
  tooLong[18] = 0x08;  // the PES claims 2 kB more than the block holds
  std::vector<uint8_t> headerOutside = Pack(0xE0);
  headerOutside[18] = 0;
  headerOutside[19] = 10;
  headerOutside[22] = 0x20;  // 32 header bytes in a 10-byte packet
  std::vector<uint8_t> shortBlock = Pack(0xE0);
  shortBlock.resize(16);
  std::vector<uint8_t> emptySubstream = Pack(0xBD, 0x80);
  emptySubstream[18] = 0;
  emptySubstream[19] = 3;  // header only, no room for the substream id
  for (const auto& [name, block] :
       {std::pair{"no pack start", notAPack}, {"MPEG-1 pack", mpeg1}, {"PES too long", tooLong},
        {"header past the PES", headerOutside}, {"short block", shortBlock},
        {"no substream byte", emptySubstream}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParsePack(block));
  }
  EXPECT_FALSE(ReadPci(Pack(0xE0)));
}

// A navigation pack whose PCI packet is `pciLength` bytes and whose DSI
// packet fills the rest of the pack; the DSI names `lbn` as its own sector.
std::vector<uint8_t> NavPack(std::size_t pciLength, uint32_t lbn) {
  std::vector<uint8_t> b = Pack(0xBF);
  const std::size_t pci = 14;
  b[pci + 4] = static_cast<uint8_t>(pciLength >> 8);
  b[pci + 5] = static_cast<uint8_t>(pciLength);
  b[pci + 6] = 0x00;
  const std::size_t dsi = pci + 6 + pciLength;
  const std::size_t dsiLength = b.size() - dsi - 6;
  const uint8_t header[] = {0, 0, 1, 0xBF, static_cast<uint8_t>(dsiLength >> 8), static_cast<uint8_t>(dsiLength), 0x01};
  std::copy(std::begin(header), std::end(header), b.begin() + static_cast<std::ptrdiff_t>(dsi));
  for (int i = 0; i < 4; ++i) b[dsi + 7 + 4 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(lbn >> (24 - 8 * i));
  return b;
}

TEST(DvdPacks, DsiIsReadFromPacketsOfAnyLengthInThePack) {
  // Without a system header, or with a PCI packet cut short, the DSI packet
  // runs longer than the DSI's fields; nothing past them is read.
  for (const std::size_t pciLength : {980u, 900u, 10u}) {
    SCOPED_TRACE(pciLength);
    const std::optional<dsi_t> dsi = ReadDsi(NavPack(pciLength, 0x12345));
    ASSERT_TRUE(dsi);
    EXPECT_EQ(dsi->dsi_gi.nv_pck_lbn, 0x12345u);
  }
  EXPECT_FALSE(ReadDsi(Pack(0xE0)));
}

pci_t MenuPci() {
  pci_t pci{};
  pci.pci_gi.vobu_s_ptm = 1000;
  pci.pci_gi.vobu_e_ptm = 4600;
  pci.hli.hl_gi.hli_ss = 1;
  pci.hli.hl_gi.hli_s_ptm = 1000;
  pci.hli.hl_gi.hli_e_ptm = 0xFFFFFFFF;
  pci.hli.hl_gi.btn_ns = 2;
  pci.hli.btn_colit.btn_coli[0][0] = 0x12345678;  // group 1, selected
  pci.hli.btn_colit.btn_coli[0][1] = 0x9ABCDEF0;  // group 1, activated
  pci.hli.btnit[1].btn_coln = 1;
  pci.hli.btnit[1].x_start = 200;
  pci.hli.btnit[1].x_end = 519;
  pci.hli.btnit[1].y_start = 250;
  pci.hli.btnit[1].y_end = 329;
  return pci;
}

TEST(DvdPacks, ButtonHighlightRecords) {
  const pci_t pci = MenuPci();
  const HighlightRecord selected = ButtonHighlight(pci, 2, false, 500);
  EXPECT_EQ(selected.status, 1);
  EXPECT_EQ(selected.startPtm, 1500u);
  EXPECT_EQ(selected.endPtm, 0xFFFFFFFFu);  // "no limit" is not moved
  EXPECT_EQ(selected.startX, 200);
  EXPECT_EQ(selected.stopX, 519);
  EXPECT_EQ(selected.startY, 250);
  EXPECT_EQ(selected.stopY, 329);
  EXPECT_EQ(selected.colCon, (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(ButtonHighlight(pci, 2, true, 0).colCon, (std::array<uint8_t, 4>{0x9A, 0xBC, 0xDE, 0xF0}));

  const HighlightBytes bytes = selected.Serialize();
  const HighlightBytes expected = {1, 0, 0, 0, 0xDC, 0x05, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                   200, 0, 250, 0, 0x07, 0x02, 0x49, 0x01, 0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(bytes, expected);

  // Buttons that are not there switch the highlight off but keep a start
  // time the decoder can file the record under.
  pci_t noHli = pci;
  noHli.hli.hl_gi.hli_ss = 0;
  pci_t noColour = pci;
  noColour.hli.btnit[1].btn_coln = 0;
  for (const auto& [name, p, button] :
       {std::tuple{"button 0", pci, 0}, {"past the count", pci, 3}, {"negative", pci, -1},
        {"no highlight data", noHli, 2}, {"no colour group", noColour, 2}}) {
    SCOPED_TRACE(name);
    const HighlightRecord off = ButtonHighlight(p, button, false, 500);
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.startPtm, 1500u);
  }
  // A start time moved to 0 or before is kept above 0.
  EXPECT_EQ(ButtonHighlight(pci, 2, false, -5000).startPtm, 1u);
}

TEST(DvdPacks, PaletteKeepsTheDiscsYCrCbOrder) {
  std::array<uint32_t, 16> clut{};
  clut[0] = 0x00D29210;  // yellow: Y 210, Cr 146, Cb 16
  clut[15] = 0x00102030;
  const std::array<uint8_t, 64> p = PaletteProperty(clut);
  EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{0, 210, 146, 16}));
  EXPECT_EQ((std::array<uint8_t, 4>{p[60], p[61], p[62], p[63]}),
            (std::array<uint8_t, 4>{0, 0x10, 0x20, 0x30}));
}

TEST(DvdPacks, TicksAndHundredNanosecondsAgree) {
  // 1 tick is 11.1 us: truncated to 100 ns before scaling to nanoseconds.
  EXPECT_EQ(TicksToNs(1), 11100u);
  EXPECT_EQ(TicksToNs(90000), 1'000'000'000u);
  EXPECT_EQ(TicksToNs(-3), 0u);
}

TEST(Timeline, VobusFollowOnAcrossCells) {
  Timeline t;
  EXPECT_FALSE(t.OnVobu(1000, 4600));  // the first VOBU keeps its own times
  EXPECT_EQ(t.Map(1000), 1000);
  EXPECT_FALSE(t.OnVobu(4600, 8200));  // seamless within a cell
  EXPECT_TRUE(t.OnVobu(900, 4500));     // a new cell counting from its own origin
  EXPECT_EQ(t.Map(900), 8200);
  EXPECT_EQ(t.expectedNext(), 11800);
  t.Hold(2000);                          // a still held 2000 ticks longer
  EXPECT_TRUE(t.OnVobu(4500, 8100));
  EXPECT_EQ(t.Map(4500), 13800);
  EXPECT_TRUE(t.OnVobu(9000, 5000));     // an end before the start moves the line by nothing
  EXPECT_EQ(t.expectedNext(), 17400);
}

TEST(Timeline, AJoinIsMadeAtTheLastPicturesEnd) {
  struct Case {
    const char* what;
    int64_t picturesEnd;  // of the first VOBU, its own times
    bool held;            // a still held the first VOBU's picture
    int64_t secondAt;     // where the next cell's VOBU lands
  } cases[] = {
      {"VOBU end 960 ticks past the last picture", 4600 - 960, false, 4600 - 960},
      {"the picture ends with the VOBU", 4600, false, 4600},
      {"a picture a frame or more before the end had no time", 4600 - 3600, false, 4600},
      {"a picture after the VOBU end is not believed", 4700, false, 4600},
      {"a still's hold is kept", 4600 - 960, true, 4600 + 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Timeline t;
    t.OnVobu(1000, 4600);
    t.PicturesEndAt(c.picturesEnd, 3600);
    if (c.held) t.Hold(2000);
    EXPECT_TRUE(t.OnVobu(500, 4100));  // a new cell from its own origin
    EXPECT_EQ(t.Map(500), c.secondAt);
  }
  // Within a cell the VOBUs follow on as their times say.
  Timeline t;
  t.OnVobu(1000, 4600);
  t.PicturesEndAt(4600 - 960, 3600);
  EXPECT_FALSE(t.OnVobu(4600, 8200));
  EXPECT_EQ(t.Map(4600), 4600);
}

TEST(DvdPacks, FrameTicksFromTheSequenceHeader) {
  const auto header = [](uint8_t rateCode) {
    return std::vector<uint8_t>{0xFF, 0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, static_cast<uint8_t>(0x20 | rateCode), 0};
  };
  EXPECT_EQ(FrameTicks(header(3)), 3600);  // 25 Hz
  EXPECT_EQ(FrameTicks(header(4)), 3003);  // 30000/1001 Hz
  EXPECT_FALSE(FrameTicks(header(0)));     // forbidden code
  EXPECT_FALSE(FrameTicks(header(9)));
  EXPECT_FALSE(FrameTicks(std::vector<uint8_t>{0, 0, 1, 0x00, 0, 0, 0, 0, 3}));  // no sequence header
  EXPECT_FALSE(FrameTicks(std::vector<uint8_t>{0, 0, 1, 0xB3, 0x2D}));            // cut short
}

TEST(DvdPacks, FirstPictureTicksCountsARepeatedField) {
  // A GOP header, the picture header, then its coding extension with the
  // given structure (low bits of byte 6) and flags byte (RFF is 0x02).
  const auto picture = [](uint8_t structure, uint8_t flags) {
    return std::vector<uint8_t>{0, 0, 1, 0xB8, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8,
                                0, 0, 1, 0xB5, 0x8F, 0xFF, static_cast<uint8_t>(0xF0 | structure), flags, 0x80};
  };
  struct Case {
    std::vector<uint8_t> payload;
    int64_t frame, ticks;
  } cases[] = {
      {picture(3, 0x82), 3003, 4504},                  // frame picture, top field first, repeated
      {picture(3, 0x80), 3003, 3003},                  // not repeated
      {picture(3, 0x02), 3600, 5400},                  // repeated, bottom field first
      {picture(1, 0x02), 3003, 3003},                  // a field picture never repeats
      {{0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8}, 3003, 3003},              // extension in the next pack
      {{0, 0, 1, 0x00, 0x00, 0x0F, 0, 0, 1, 0x01, 0x02}, 3600, 3600},     // MPEG-1: a slice follows
      {{0, 0, 1, 0x00, 0x00, 0x0F, 0, 0, 1, 0xB5, 0x8F, 0xFF}, 3003, 3003},  // extension cut short
      {{0xB5, 0x82, 0, 0, 1}, 3003, 3003},                                  // no picture at all
  };
  for (const Case& c : cases) EXPECT_EQ(FirstPictureTicks(c.payload, c.frame), c.ticks) << c.ticks;
}

// A search table with entries at the given steps (half seconds): 100
// sectors a step forwards and 90 a step backwards.
vobu_sri_t SearchTable(std::initializer_list<int> steps, uint32_t next = SRI_END_OF_CELL,
                       uint32_t previous = SRI_END_OF_CELL) {
  static constexpr int kForward[19] = {240, 120, 60, 20, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  vobu_sri_t sri{};
  for (int i = 0; i < 19; ++i) {
    sri.fwda[i] = SRI_END_OF_CELL;
    sri.bwda[18 - i] = SRI_END_OF_CELL;
    for (int step : steps) {
      if (step != kForward[i]) continue;
      // Bit 31 flags a VOBU with video; it is not part of the distance.
      sri.fwda[i] = 0x80000000u | static_cast<uint32_t>(100 * step);
      sri.bwda[18 - i] = 0x80000000u | static_cast<uint32_t>(90 * step);
    }
  }
  sri.next_vobu = next;
  sri.prev_vobu = previous;
  return sri;
}

TEST(ScanStep, TheLargestTableStepWithinTheRateStandsForHalfASecond) {
  struct Case {
    std::initializer_list<int> steps;
    double rate;
    int32_t sectors;
    int64_t showTicks;
  } cases[] = {
      {{1, 2, 3, 4, 8}, 4.0, 400, 45000},   // 2 s of content for each half second
      {{1, 2, 3, 4, 8}, 8.0, 800, 45000},
      {{1, 2, 3}, 8.0, 300, 16875},         // the cell ends sooner: the farthest entry
      {{1, 2, 3, 4, 8}, -4.0, -360, 45000}, // backwards through the other table
      {{1, 2}, 0.5, 100, 90000},            // slowly: one step, shown for a second
      {{1, 20, 60}, 32.0, 2000, 28125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::optional<ScanStep> step = ChooseScanStep(SearchTable(c.steps), c.rate);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->sectors, c.sectors);
    EXPECT_EQ(step->showTicks, c.showTicks);
  }
  EXPECT_FALSE(ChooseScanStep(SearchTable({1}), 0.0));
}

TEST(ScanStep, AtACellsEndTheNeighbourOrNothingIsTaken) {
  // No step within the cell: the next or previous VOBU the DSI names.
  EXPECT_EQ(ChooseScanStep(SearchTable({}, 57, 33), 4.0)->sectors, 57);
  EXPECT_EQ(ChooseScanStep(SearchTable({}, 57, 33), -4.0)->sectors, -33);
  // Not even those: forwards reading goes on, backwards one sector back
  // lies in the previous cell's last VOBU.
  EXPECT_EQ(ChooseScanStep(SearchTable({}), 4.0)->sectors, 0);
  EXPECT_EQ(ChooseScanStep(SearchTable({}), -4.0)->sectors, -1);
}

TEST(ReferencePictureEnd, TheFirstPictureEndsAtTheNextPictureOrGroup) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* what;
    std::vector<Bytes> payloads;
    int payload;         // which payload holds the end, -1: none
    std::size_t offset;  // of the start code's last byte
  } cases[] = {
      {"headers, I, then P in one payload",
       {{0, 0, 1, 0xB3, 9, 0, 0, 1, 0xB8, 7, 0, 0, 1, 0x00, 5, 5, 0, 0, 1, 0x01, 4, 0, 0, 1, 0x00, 6}}, 0, 24},
      {"the next picture's start code split between payloads",
       {{0, 0, 1, 0x00, 5, 0, 0, 1, 0x01, 4, 0, 0}, {1, 0x00, 3}}, 1, 1},
      {"a sequence end after the picture", {{0, 0, 1, 0x00, 5}, {0, 0, 1, 0xB7}}, 1, 3},
      {"the next group's header", {{0, 0, 1, 0x00, 5, 0, 0, 0, 1, 0xB3}}, 0, 9},
      {"only slices after the picture", {{0, 0, 1, 0x00, 1, 0, 0, 1, 0x01, 2}, {0, 0, 1, 0xAF}}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReferencePictureEnd end;
    int found = -1;
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.payloads.size() && found < 0; ++i) {
      if (const std::optional<std::size_t> cut = end.Feed(c.payloads[i])) {
        found = static_cast<int>(i);
        at = *cut;
      }
    }
    EXPECT_EQ(found, c.payload);
    if (found >= 0) {
      EXPECT_EQ(at, c.offset);
    }
  }
}

}  // namespace
}  // namespace solvanta::dvd
