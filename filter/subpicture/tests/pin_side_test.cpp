// The subpicture input and the Line 21 output over the framework's samples,
// allocators and pins.
#include <gtest/gtest.h>

#include <vector>

#include "filter/framework/base_filter.h"
#include "filter/subpicture/line21_pin_delivery.h"
#include "filter/subpicture/subpicture_input.h"
#include "spu_builder.h"

namespace kovalmo {
namespace {

using test::Bytes;

// Makes a sample filled to its full size. A start time is set only when one is given, so that
// reading the times of the others fails, as the untimed cases need.
fw::MemorySample Sample(std::span<const uint8_t> bytes, std::optional<int64_t> start) {
  fw::MemorySample sample(bytes.size());
  std::copy(bytes.begin(), bytes.end(), sample.GetPointer());
  sample.SetActualDataLength(static_cast<int32_t>(bytes.size()));
  if (start) sample.SetTime(&*start, nullptr);
  return sample;
}

TEST(SubpictureInput, ReceiveResultsAndTimeStamps) {
  SubpictureInput input;
  const Bytes spu = test::BuildSpu({}, {{0, {0x01}}});
  // 9000 ticks of 90 kHz equal 1,000,000 units of 100 ns, the same moment as the time given to the
  // timed sample below.
  const auto packs = test::PackSpu(spu, 9000);

  fw::MemorySample empty(0);
  // The empty sample has no time either, yet succeeds: its length is looked at before its times.
  EXPECT_EQ(input.Receive(empty), fw::S_OK);
  // A sample of another size: the result of reading its times.
  auto odd = Sample(Bytes(100), std::nullopt);
  EXPECT_EQ(input.Receive(odd), fw::VFW_E_SAMPLE_TIME_NOT_SET);
  // The 100 bytes are no pack and add nothing to a unit, but their time is remembered for the next
  // sample.
  auto oddTimed = Sample(Bytes(100), 1'000'000);
  EXPECT_EQ(input.Receive(oddTimed), fw::S_OK);
  // The pack without a time joins the time of the sample before.
  auto pack = Sample(packs[0], std::nullopt);
  EXPECT_EQ(input.Receive(pack), fw::S_OK);
  EXPECT_EQ(input.Units().Unit(1).Pts, 1'000'000);
  EXPECT_EQ(input.Units().Unit(1).State, UnitState::Parsed);
}

TEST(SubpictureInput, PropertySetResults) {
  SubpictureInput input;
  const Bytes palette(64, 0x11);
  const Bytes on = {1, 0, 0, 0};
  const Bytes hli(24, 0);
  EXPECT_EQ(input.Set(fw::AM_KSPROPSETID_DvdSubPic, 0, palette), fw::S_OK);
  EXPECT_EQ(input.Set(fw::AM_KSPROPSETID_DvdSubPic, 1, hli), fw::S_OK);
  // The result does not tell whether the property took effect: compositing is switched on here, as
  // the last check shows, although S_FALSE comes back.
  EXPECT_EQ(input.Set(fw::AM_KSPROPSETID_DvdSubPic, 2, on), fw::S_FALSE);
  EXPECT_EQ(input.Set(fw::AM_KSPROPSETID_DvdSubPic, 3, on), fw::S_FALSE);
  EXPECT_EQ(input.Set(fw::KSPROPSETID_DecoderPrivate, 0, palette), fw::S_FALSE);
  EXPECT_EQ(input.Units().Unit(0).Palette[3], (PaletteEntry{0x11, 0x11, 0x11}));
  EXPECT_TRUE(input.Units().Unit(1).Compositing);
}

// Allocator whose supply the test controls through free. Nothing here clears that flag when a
// sample is handed out, so requests succeed until the test sets it to false.
class Allocator : public fw::MemAllocator {
 public:
  fw::HRESULT SetProperties(const fw::AllocatorProperties& request, fw::AllocatorProperties* actual) override {
    *actual = request;
    // The agreed size is kept because GetBuffer makes each sample that large.
    size = request.cbBuffer;
    return fw::S_OK;
  }
  fw::HRESULT Commit() override { return fw::S_OK; }
  fw::HRESULT Decommit() override { return fw::S_OK; }
  fw::HRESULT GetBuffer(fw::SamplePtr* sample, const int64_t*, const int64_t*, uint32_t flags) override {
    // Recorded before the free check, so that a refused request leaves its flags too.
    lastFlags = flags;
    if (!free) return fw::VFW_E_TIMEOUT;
    *sample = std::make_unique<fw::MemorySample>(static_cast<size_t>(size));
    return fw::S_OK;
  }
  int32_t size = 0;
  bool free = true;
  uint32_t lastFlags = 0;
};

// Receiving pin that offers its own allocator, copies each sample's bytes and notes whether the
// sample had a time.
class Downstream : public fw::DownstreamPin {
 public:
  fw::HRESULT QueryAccept(const fw::MediaType&) override { return fw::S_OK; }
  fw::MemAllocator* GetAllocator() override { return &allocator; }
  fw::HRESULT Receive(fw::MediaSample& sample) override {
    const uint8_t* p = sample.GetPointer();
    samples.emplace_back(p, p + sample.GetActualDataLength());
    // With null pointers GetTime only reports whether a time is set; a failure result is stored as
    // false.
    timed.push_back(fw::Succeeded(sample.GetTime(nullptr, nullptr)));
    return fw::E_FAIL;  // a refused delivery changes nothing
  }
  fw::HRESULT BeginFlush() override { return fw::S_OK; }
  fw::HRESULT EndFlush() override { return fw::S_OK; }
  fw::HRESULT EndOfStream() override { return fw::S_OK; }
  fw::HRESULT DynamicQueryAccept(const fw::MediaType&) override { return fw::S_OK; }
  Allocator allocator;
  std::vector<Bytes> samples;
  std::vector<bool> timed;
};

// A filter without pins, present only because the output pin needs an owner to be constructed.
class Filter : public fw::BaseFilter {
 public:
  Filter() : BaseFilter(lock_) {}
  int GetPinCount() override { return 0; }
  fw::BasePin* GetPin(int) override { return nullptr; }

 private:
  std::recursive_mutex lock_;
};

class Line21Pin : public fw::BaseOutputPin {
 public:
  Line21Pin(fw::BaseFilter& filter, std::recursive_mutex& lock) : BaseOutputPin(filter, lock, "Line21Out") {}
  fw::HRESULT CheckMediaType(const fw::MediaType&) override { return fw::S_OK; }
  fw::HRESULT GetMediaType(int position, fw::MediaType* type) override {
    // Position 0 is the single type on offer; a later position ends the enumeration.
    if (position != 0) return fw::VFW_S_NO_MORE_ITEMS;
    *type = fw::MediaType{};
    return fw::S_OK;
  }
  fw::HRESULT DecideBufferSize(fw::MemAllocator& allocator) override {
    fw::AllocatorProperties actual;
    // One buffer of 32,768 bytes, which is the size the allocator above stores for its samples.
    return allocator.SetProperties({1, 32768, 1, 0}, &actual);
  }
};

TEST(Line21PinDelivery, DeliversUntimedSamplesWithoutWaiting) {
  Filter filter;
  std::recursive_mutex lock;
  Line21Pin pin(filter, lock);
  Line21PinDelivery output(pin);
  CaptionBlockWriter writer(output);
  const Bytes block = {'C', 'C', 0x01, 0xF8, 0x94, 0x20};

  // This block is dropped, which the count of two samples at the end confirms.
  writer.DeliverCaptionBlock(block);  // not connected
  Downstream downstream;
  ASSERT_EQ(pin.Connect(downstream, nullptr), fw::S_OK);
  writer.DeliverCaptionBlock(block);
  // The pin answered the first sample with E_FAIL; this second one must still be sent.
  writer.DeliverCaptionBlock(block);
  // From here the allocator times out, so the last block is dropped instead of waiting for a
  // buffer.
  downstream.allocator.free = false;
  writer.DeliverCaptionBlock(block);

  ASSERT_EQ(downstream.samples.size(), 2u);
  EXPECT_EQ(downstream.samples[0], (Bytes{0, 0, 1, 0xB2, 'C', 'C', 0x01, 0xF8, 0x94, 0x20}));
  EXPECT_FALSE(downstream.timed[0]);
  // The last request was the refused one, so the no-wait flag is checked on the very call that
  // found no buffer.
  EXPECT_EQ(downstream.allocator.lastFlags, fw::AM_GBF_NOWAIT);
}

}  // namespace
}  // namespace kovalmo
