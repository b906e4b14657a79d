// Closed-caption user data to Line 21 samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/tests/test_streams.h"
#include "caption_stream.h"
#include "filter/subpicture/line21.h"

namespace kovalmo {
namespace {

using Bytes = std::vector<uint8_t>;

// Test output with one buffer to lend. GetBufferNoWait marks it taken, and either DeliverBuffer or
// ReleaseBuffer frees it again; only a delivery adds to samples, so a test can tell a sent block
// from a returned one.
class FakeLine21Output : public Line21Output {
 public:
  bool IsConnected() const override { return connected; }
  std::span<uint8_t> GetBufferNoWait() override {
    // Counted before the free check, so a refused request shows up as well and differs from never
    // having asked.
    ++requests;
    if (!free) return {};
    free = false;
    return buffer;
  }
  void DeliverBuffer(size_t length) override {
    // The bytes are copied because the next block is written into the same buffer.
    samples.emplace_back(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(length));
    free = true;
  }
  void ReleaseBuffer() override { free = true; }

  bool connected = true;
  bool free = true;
  int requests = 0;
  Bytes buffer = Bytes(32768);
  std::vector<Bytes> samples;
};

TEST(CaptionBlockWriter, PutsTheUserDataStartCodeInFront) {
  FakeLine21Output out;
  CaptionBlockWriter writer(out);
  const Bytes block = {'C', 'C', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  writer.DeliverCaptionBlock(block);
  ASSERT_EQ(out.samples.size(), 1u);
  EXPECT_EQ(out.samples[0].size(), 16u);
  EXPECT_EQ(out.samples[0], (Bytes{0, 0, 1, 0xB2, 'C', 'C', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(CaptionBlockWriter, DropsBlocksItCannotSend) {
  FakeLine21Output out;
  CaptionBlockWriter writer(out);
  // 32,768 bytes less the 4-byte start code leaves room for a block of 32,764.
  Bytes block(32764, 0xFF);
  block[0] = block[1] = 'C';
  writer.DeliverCaptionBlock(block);  // exactly fills the 32,768-byte buffer
  block.push_back(0xFF);
  writer.DeliverCaptionBlock(block);  // one byte too many
  ASSERT_EQ(out.samples.size(), 1u);
  EXPECT_EQ(out.samples[0].size(), 32768u);
  EXPECT_TRUE(out.free);  // the refused buffer went back

  out.free = false;  // the downstream filter still holds the only buffer
  writer.DeliverCaptionBlock(Bytes{'C', 'C'});
  // With the buffer free again, the missing connection is the only reason left to drop the next
  // block.
  out.free = true;
  out.connected = false;
  // Taken after the busy attempt, which did ask for a buffer; an unchanged count then proves that
  // an unconnected writer does not ask at all.
  const int requests = out.requests;
  writer.DeliverCaptionBlock(Bytes{'C', 'C'});
  EXPECT_EQ(out.requests, requests);
  EXPECT_EQ(out.samples.size(), 1u);
}

TEST(Line21FromStream, OneSamplePerCaptionBlockAndNothingElse) {
  const Bytes stream = ReadTestStream("mpeg2_progressive_352x288.m2v");
  ASSERT_FALSE(stream.empty());
  const Bytes withCaptions = test::WithUserData(stream, test::MixedUserData());

  FakeLine21Output out;
  CaptionBlockWriter writer(out);
  Decoder decoder;
  decoder.SetCaptionSink(&writer);
  const int pictures = decoder.Feed(withCaptions);

  ASSERT_EQ(out.samples.size(), 2u);
  EXPECT_EQ(out.samples[0], (Bytes{0, 0, 1, 0xB2, 'C', 'C', 0x01, 0xF8, 0x94, 0x20}));
  EXPECT_EQ(out.samples[1], (Bytes{0, 0, 1, 0xB2, 'C', 'C', 0x01, 0xF8, 0x80, 0x80, 0xFE, 0x14}));

  // Unconnected, the captions go nowhere and the pictures are the same.
  FakeLine21Output unlinked;
  unlinked.connected = false;
  CaptionBlockWriter unlinkedWriter(unlinked);
  Decoder second;
  second.SetCaptionSink(&unlinkedWriter);
  EXPECT_EQ(second.Feed(withCaptions), pictures);
  EXPECT_EQ(unlinked.requests, 0);
  Decoder plain;
  // The stream without the added user data gives the same picture count, so captions do not
  // disturb the decoding.
  EXPECT_EQ(plain.Feed(stream), pictures);
}

}  // namespace
}  // namespace kovalmo
