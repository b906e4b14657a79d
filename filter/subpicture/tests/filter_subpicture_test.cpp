// The filter's subpicture pin, overlay and Line 21 output wired together:
// packs and properties in, pictures and caption samples out.
#include <gtest/gtest.h>

#include <vector>

#include "caption_stream.h"
#include "decoder/tests/test_streams.h"
#include "filter/core_decoder.h"
#include "filter/tests/fakes.h"
#include "spu_builder.h"

namespace kovalmo {
namespace {

using test::Bytes;

// Keeps the bytes of every sample it receives.
class CapturingDownstream : public test::FakeDownstream {
 public:
  fw::HRESULT Receive(fw::MediaSample& sample) override {
    const uint8_t* p = sample.GetPointer();
    bytes.emplace_back(p, p + sample.GetActualDataLength());
    return FakeDownstream::Receive(sample);
  }
  std::vector<Bytes> bytes;
};

struct WiredRig : test::FilterRig {
  WiredRig() {
    fw::MediaType video;
    video.majortype = fw::MEDIATYPE_Video;
    video.subtype = fw::MEDIASUBTYPE_MPEG2_VIDEO;
    video.formattype = fw::FORMAT_MPEG2_VIDEO;
    EXPECT_EQ(filter->VideoInput()->ReceiveConnection(video), fw::S_OK);
    EXPECT_EQ(filter->VideoOutput()->Connect(out, nullptr), fw::S_OK);
    EXPECT_EQ(filter->SubpictureInput()->ReceiveConnection(SubpictureType()), fw::S_OK);
    EXPECT_EQ(filter->Line21Output()->Connect(captions, nullptr), fw::S_OK);
    EXPECT_EQ(filter->Run(0), fw::S_OK);
  }
  void SendPack(const test::Pack& pack, std::optional<int64_t> start) {
    fw::MemorySample sample(pack.size());
    std::copy(pack.begin(), pack.end(), sample.GetPointer());
    sample.SetActualDataLength(static_cast<int32_t>(pack.size()));
    if (start) sample.SetTime(&*start, nullptr);
    EXPECT_EQ(filter->SubpictureInput()->Receive(sample), fw::S_OK);
  }
  CapturingDownstream out;
  CapturingDownstream captions;
};

// A 4 x 2 block of pattern pixels at (8, 2), opaque, palette entry 1.
Bytes BlockSpu() {
  test::RleWriter top, bottom;
  top.Run(4, 1);
  top.EndLine();
  bottom.Run(4, 1);
  bottom.EndLine();
  Bytes pixels = top.bytes();
  const int bottomAt = 4 + static_cast<int>(pixels.size());
  pixels.insert(pixels.end(), bottom.bytes().begin(), bottom.bytes().end());
  return test::BuildSpu(pixels, {{0, test::Cat({test::SetArea(8, 11, 2, 3), test::SetPixelAddresses(4, bottomAt),
                                                test::SetColour(0, 0, 1, 0), test::SetContrast(0, 0, 15, 0), {0x01}})}});
}

TEST(FilterSubpictures, PacksAndPropertiesReachTheDeliveredPicture) {
  WiredRig rig;
  const uint8_t on[4] = {1, 0, 0, 0};
  auto* pin = rig.filter->SubpictureInput();
  EXPECT_EQ(pin->Set(fw::AM_KSPROPSETID_DvdSubPic, 2, on), fw::S_FALSE);
  rig.SendPack(test::PackSpu(BlockSpu(), 90'000)[0], 10'000'000);

  rig.decoder->Deliver(rig.Picture(10'000'000));
  ASSERT_EQ(rig.out.bytes.size(), 1u);
  const Bytes& picture = rig.out.bytes[0];
  const size_t row2 = 720 * 2 * 2;
  EXPECT_EQ(picture[row2 + 8 * 2], 0xBF);  // default palette entry 1
  EXPECT_EQ(picture[row2 + 12 * 2], 0);
  EXPECT_EQ(picture[row2 + 7 * 2], 0);

  // A highlight of the shown unit redraws the still picture once the
  // throttle allows it.
  HighlightRecord hli;
  hli.HLISS = 1;
  hli.StartPTM = 90'000;
  hli.EndPTM = kNoPtmLimit;
  hli.StartX = 8;
  hli.StopX = 9;
  hli.StartY = 2;
  hli.StopY = 3;
  hli.ColCon = {0x00, 0x30, 0x00, 0xF0};  // pattern: entry 3, opaque
  rig.ticks.now += 250;
  EXPECT_EQ(pin->Set(fw::AM_KSPROPSETID_DvdSubPic, 1, SerializeHighlightRecord(hli)), fw::S_OK);
  ASSERT_EQ(rig.out.bytes.size(), 2u);
  EXPECT_EQ(rig.out.bytes[1][row2 + 8 * 2], 0x28);  // entry 3 inside the highlight
  EXPECT_EQ(rig.out.bytes[1][row2 + 10 * 2], 0xBF);

  // Flushing the video drops the units: nothing is drawn any more.
  rig.filter->VideoInput()->BeginFlush();
  rig.filter->VideoInput()->EndFlush();
  rig.decoder->Deliver(rig.Picture(20'000'000));
  ASSERT_EQ(rig.out.bytes.size(), 3u);
  EXPECT_EQ(rig.out.bytes[2][row2 + 8 * 2], 0);
}

TEST(FilterSubpictures, AUnitCompletedDuringAStillRedrawsItsPicture) {
  // Packs travel on their own thread: the still's picture can go out before
  // the unit of its time is complete, and no later picture would draw it.
  WiredRig rig;
  const uint8_t on[4] = {1, 0, 0, 0};
  rig.filter->SubpictureInput()->Set(fw::AM_KSPROPSETID_DvdSubPic, 2, on);
  rig.decoder->Deliver(rig.Picture(10'000'000));
  rig.decoder->sequenceEnded = true;
  const Bytes spu = BlockSpu();
  const std::vector<test::Pack> packs = test::PackSpu(spu, 90'000, spu.size() / 2 + 1);
  ASSERT_EQ(packs.size(), 2u);
  rig.SendPack(packs[0], 10'000'000);
  EXPECT_EQ(rig.out.bytes.size(), 1u) << "no redraw for a unit still being collected";
  rig.SendPack(packs[1], std::nullopt);
  ASSERT_EQ(rig.out.bytes.size(), 2u);
  const size_t row2 = 720 * 2 * 2;
  EXPECT_EQ(rig.out.bytes[0][row2 + 8 * 2], 0);
  EXPECT_EQ(rig.out.bytes[1][row2 + 8 * 2], 0xBF);
}

TEST(FilterSubpictures, CaptionBlocksGoOutOnLine21) {
  WiredRig rig;
  const Bytes block = {'C', 'C', 0x01, 0xF8, 0x94, 0x20};
  rig.filter->Line21Output()->Captions().DeliverCaptionBlock(block);
  ASSERT_EQ(rig.captions.bytes.size(), 1u);
  EXPECT_EQ(rig.captions.bytes[0], (Bytes{0, 0, 1, 0xB2, 'C', 'C', 0x01, 0xF8, 0x94, 0x20}));
}

// The decoder core's caption blocks reach the Line 21 pin; video delivery
// is the same whether or not that pin is connected.
TEST(FilterSubpictures, AStreamsCaptionBlocksBecomeLine21Samples) {
  const Bytes stream = test::WithUserData(ReadTestStream("mpeg2_progressive_352x288.m2v"), test::MixedUserData());
  size_t pictures[2] = {};
  for (const bool linked : {true, false}) {
    test::FakeTicks ticks;
    CDecoderFilter filter(MakeCoreDecoder(), std::make_unique<test::FakeConverter>(), &ticks);
    CapturingDownstream out, captions;
    fw::MediaType video;
    video.majortype = fw::MEDIATYPE_Video;
    video.subtype = fw::MEDIASUBTYPE_MPEG2_VIDEO;
    video.formattype = fw::FORMAT_MPEG2_VIDEO;
    ASSERT_EQ(filter.VideoInput()->ReceiveConnection(video), fw::S_OK);
    ASSERT_EQ(filter.VideoOutput()->Connect(out, nullptr), fw::S_OK);
    if (linked) {
      ASSERT_EQ(filter.Line21Output()->Connect(captions, nullptr), fw::S_OK);
    }
    ASSERT_EQ(filter.Run(0), fw::S_OK);
    for (size_t at = 0; at < stream.size(); at += 4096) {
      const size_t n = std::min<size_t>(4096, stream.size() - at);
      fw::MemorySample sample(n);
      std::copy_n(stream.begin() + static_cast<ptrdiff_t>(at), n, sample.GetPointer());
      sample.SetActualDataLength(static_cast<int32_t>(n));
      ASSERT_EQ(filter.VideoInput()->Receive(sample), fw::S_OK);
    }
    filter.VideoInput()->EndOfStream();
    pictures[linked ? 0 : 1] = out.bytes.size();
    if (linked) {
      ASSERT_EQ(captions.bytes.size(), 2u);
      EXPECT_EQ(captions.bytes[0], (Bytes{0, 0, 1, 0xB2, 'C', 'C', 0x01, 0xF8, 0x94, 0x20}));
      EXPECT_EQ(captions.bytes[1], (Bytes{0, 0, 1, 0xB2, 'C', 'C', 0x01, 0xF8, 0x80, 0x80, 0xFE, 0x14}));
    }
  }
  EXPECT_EQ(pictures[0], 12u);
  EXPECT_EQ(pictures[1], pictures[0]);
}

}  // namespace
}  // namespace kovalmo
