// Media types, allocator requirements, state changes and property sets of
// the filter and its pins.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/media_types.h"
#include "filter/tests/fakes.h"

namespace kovalmo::test {
namespace {

using namespace fw;

// Drives the filter through its public pins and property calls and checks the answers, with a
// fresh FilterRig in each test so that no state carries over. The first tests cover which media
// types the pins offer and accept, followed by the buffer sizes they demand on connection. The
// state tests then read the allocators' committed flags to see which pins were activated or
// deactivated. The property tests send raw bytes through Set and look for the effect in the fake
// decoder or converter. This helper builds a type from its three identifiers alone, with no format
// block.
MediaType Type(const Guid& major, const Guid& sub, const Guid& format) {
  MediaType type;
  type.majortype = major;
  type.subtype = sub;
  type.formattype = format;
  return type;
}

TEST(VideoInPin, OffersDvdPacksFirstThenElementaryVideo) {
  FilterRig rig;
  CVideoInputPin* pin = rig.filter->VideoInput();
  MediaType first, second, third;
  ASSERT_EQ(pin->GetMediaType(0, &first), S_OK);
  ASSERT_EQ(pin->GetMediaType(1, &second), S_OK);
  EXPECT_EQ(pin->GetMediaType(2, &third), VFW_S_NO_MORE_ITEMS);

  EXPECT_EQ(first.majortype, MEDIATYPE_DVD_ENCRYPTED_PACK);
  EXPECT_EQ(first.subtype, MEDIASUBTYPE_MPEG2_VIDEO);
  EXPECT_EQ(first.formattype, FORMAT_MPEG2_VIDEO);
  // 112 bytes of VideoInfoHeader2 plus six 4-byte fields make 136. The check is an ASSERT because
  // the next line dereferences the result of FormatAs.
  ASSERT_EQ(first.format.size(), 136u);
  const Mpeg2VideoInfo info = *first.FormatAs<Mpeg2VideoInfo>();
  EXPECT_EQ(info.dwProfile, 2u);
  EXPECT_EQ(info.dwLevel, 2u);
  EXPECT_EQ(info.dwFlags, 1u);
  EXPECT_EQ(info.hdr.bmiHeader.biWidth, 0);
  EXPECT_EQ(info.cbSequenceHeader, 0u);

  EXPECT_EQ(second.majortype, MEDIATYPE_Video);
  EXPECT_EQ(second.subtype, MEDIASUBTYPE_MPEG2_VIDEO);
  EXPECT_EQ(second.formattype, FORMAT_MPEG2_VIDEO);
  // The elementary type comes without a format block, which works because CheckMediaType compares
  // the three identifiers and never reads the block.
  EXPECT_TRUE(second.format.empty());
  EXPECT_TRUE(second.bFixedSizeSamples);
  EXPECT_EQ(second.lSampleSize, 1u);
}

// Refusal is S_FALSE, which is a success code, so callers have to compare with S_OK. The video
// output pin refuses with E_FAIL instead.
TEST(VideoInPin, AcceptsOnlyMpeg2VideoWithTheMpeg2FormatType) {
  FilterRig rig;
  CVideoInputPin* pin = rig.filter->VideoInput();
  struct Case {
    MediaType type;
    HRESULT expected;
  };
  // Major type, subtype and format type must all match. The last case, for instance, fails on its
  // major type alone.
  const Case cases[] = {
      {Type(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2_VIDEO), S_OK},
      {Type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2_VIDEO), S_OK},
      {Type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Video, FORMAT_MPEG2_VIDEO), S_FALSE},
      {Type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload, FORMAT_VideoInfo), S_FALSE},
      {Type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_VideoInfo), S_FALSE},
      {Type(MEDIATYPE_AUXLine21Data, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2_VIDEO), S_FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(pin->CheckMediaType(c.type), c.expected);
}

TEST(OtherPins, AcceptExactlyTheirOwnTypes) {
  FilterRig rig;
  EXPECT_EQ(rig.filter->SubpictureInput()->CheckMediaType(SubpictureType()), S_OK);
  // The subpicture pin takes this type although it names a video format and has no format block.
  EXPECT_EQ(rig.filter->SubpictureInput()->CheckMediaType(
                Type(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_DVD_SUBPICTURE, FORMAT_VideoInfo)),
            S_OK);
  EXPECT_EQ(rig.filter->SubpictureInput()->CheckMediaType(DvdPackVideoType()), S_FALSE);
  EXPECT_EQ(rig.filter->Line21Output()->CheckMediaType(Line21Type()), S_OK);
  EXPECT_EQ(rig.filter->Line21Output()->CheckMediaType(SubpictureType()), S_FALSE);
  MediaType unused;
  EXPECT_EQ(rig.filter->SubpictureInput()->GetMediaType(1, &unused), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(rig.filter->Line21Output()->GetMediaType(1, &unused), VFW_S_NO_MORE_ITEMS);
}

TEST(VideoOutPin, ProposesYuy2At720x576) {
  FilterRig rig;
  MediaType type;
  ASSERT_EQ(rig.filter->VideoOutput()->GetMediaType(0, &type), S_OK);
  // Position 1 returns before the output is written, so `type` still holds the proposal from
  // position 0 for the checks below.
  EXPECT_EQ(rig.filter->VideoOutput()->GetMediaType(1, &type), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(type.majortype, MEDIATYPE_Video);
  EXPECT_EQ(type.subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(type.formattype, FORMAT_VideoInfo2);
  EXPECT_FALSE(type.bFixedSizeSamples);
  // 720 * 576 pixels at 2 bytes each give 829440, the same size the pin later demands of the
  // allocator.
  EXPECT_EQ(type.lSampleSize, 829440u);
  ASSERT_EQ(type.format.size(), 112u);
  const VideoInfoHeader2 vih = *type.FormatAs<VideoInfoHeader2>();
  EXPECT_EQ(vih.rcTarget.right, 720);
  EXPECT_EQ(vih.rcTarget.bottom, 576);
  EXPECT_EQ(vih.dwBitErrorRate, 1000u);
  // In units of 100 ns: 10,000,000 / 333667 is about 29.97 frames per second.
  EXPECT_EQ(vih.AvgTimePerFrame, 333667);
  EXPECT_EQ(vih.dwPictAspectRatioX, 4u);
  EXPECT_EQ(vih.dwPictAspectRatioY, 3u);
  EXPECT_EQ(vih.bmiHeader.biSize, 40u);
  EXPECT_EQ(vih.bmiHeader.biBitCount, 16);
  EXPECT_EQ(vih.bmiHeader.biCompression, 0x32595559u);
  EXPECT_EQ(vih.bmiHeader.biSizeImage, 829440u);
  EXPECT_EQ(vih.bmiHeader.biClrUsed, 0x00FFFFFFu);
}

TEST(VideoOutPin, AcceptsYuy2VideoInfo2OnlyWithAnImageSize) {
  FilterRig rig;
  CVideoOutputPin* pin = rig.filter->VideoOutput();
  MediaType withSize = Yuy2OutputType();
  EXPECT_EQ(pin->CheckMediaType(withSize), S_OK);

  MediaType noSize = withSize;
  // FormatAs yields a copy, so the changed header has to be stored back with SetFormat.
  VideoInfoHeader2 vih = *noSize.FormatAs<VideoInfoHeader2>();
  vih.bmiHeader.biSizeImage = 0;
  noSize.SetFormat(FORMAT_VideoInfo2, vih);
  EXPECT_EQ(pin->CheckMediaType(noSize), E_FAIL);

  MediaType plainVideoInfo = withSize;
  // The format block is still complete here; the format type alone causes the refusal.
  plainVideoInfo.formattype = FORMAT_VideoInfo;
  EXPECT_EQ(pin->CheckMediaType(plainVideoInfo), E_FAIL);

  MediaType yv12 = withSize;
  yv12.subtype = MEDIASUBTYPE_YV12;
  // YV12 is accepted when the other side asks for it, though GetMediaType proposes only YUY2.
  EXPECT_EQ(pin->CheckMediaType(yv12), S_OK);

  MediaType truncated = withSize;
  // 40 bytes cannot hold the 112-byte header, so FormatAs returns nothing and the pin refuses
  // before it looks at the image size.
  truncated.format.resize(40);
  EXPECT_EQ(pin->CheckMediaType(truncated), E_FAIL);
}

TEST(Allocator, VideoOutNeedsOne829440ByteBuffer) {
  struct Case {
    int32_t grantedSize;
    HRESULT setProperties;
    HRESULT expected;
  };
  // The exact size passes, one byte less fails in the pin's own check, and an error from the
  // allocator comes back unchanged rather than as E_FAIL.
  const Case cases[] = {
      {829440, S_OK, S_OK},
      {829439, S_OK, E_FAIL},
      {829440, E_UNEXPECTED, E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    FilterRig rig;
    rig.videoOut.allocator.grantedSize = c.grantedSize;
    rig.videoOut.allocator.setPropertiesResult = c.setProperties;
    EXPECT_EQ(rig.filter->VideoOutput()->Connect(rig.videoOut, nullptr), c.expected);
    // A failed buffer negotiation must also leave the pin unconnected.
    EXPECT_EQ(rig.filter->VideoOutput()->IsConnected(), c.expected == S_OK);
    // The fake fills in `granted` only when SetProperties succeeds, so the failing case has
    // nothing to compare.
    if (c.setProperties == S_OK) {
      EXPECT_EQ(rig.videoOut.allocator.granted.cBuffers, 1);
      EXPECT_EQ(rig.videoOut.allocator.granted.cbAlign, 1);
    }
  }
}

TEST(Allocator, Line21OutNeeds32768Bytes) {
  FilterRig small;
  // One byte below the required 32768.
  small.line21Out.allocator.grantedSize = 32767;
  EXPECT_EQ(small.filter->Line21Output()->Connect(small.line21Out, nullptr), E_FAIL);
  FilterRig enough;
  EXPECT_EQ(enough.filter->Line21Output()->Connect(enough.line21Out, nullptr), S_OK);
}

TEST(Filter, HasFourPinsWithTheirNames) {
  FilterRig rig;
  EXPECT_EQ(rig.filter->GetPinCount(), 4);
  EXPECT_EQ(rig.filter->GetPin(0)->Name(), "Video In");
  EXPECT_EQ(rig.filter->GetPin(1)->Name(), "SubPicture In");
  EXPECT_EQ(rig.filter->GetPin(2)->Name(), "Video Out");
  EXPECT_EQ(rig.filter->GetPin(3)->Name(), "Line21Out");
  // An index outside 0 to 3 gives null, on either side of the range.
  EXPECT_EQ(rig.filter->GetPin(4), nullptr);
  EXPECT_EQ(rig.filter->GetPin(-1), nullptr);
  EXPECT_EQ(rig.filter->GetPin(2)->QueryInternalConnections(), E_NOTIMPL);
}

TEST(FilterState, WithSomePinsConnectedStopOnlyRecordsTheState) {
  FilterRig rig;
  rig.ConnectVideo(ElementaryVideoType());
  ASSERT_EQ(rig.filter->Pause(), S_OK);
  EXPECT_TRUE(rig.videoOut.allocator.committed) << "Pause activates the connected pins";
  EXPECT_EQ(rig.filter->State(), FilterState::Paused);

  ASSERT_EQ(rig.filter->Stop(), S_OK);
  EXPECT_EQ(rig.filter->State(), FilterState::Stopped);
  EXPECT_TRUE(rig.videoOut.allocator.committed) << "no pin is deactivated";
  // Stopping a filter that is already stopped succeeds too.
  EXPECT_EQ(rig.filter->Stop(), S_OK);
}

TEST(FilterState, WithAllPinsConnectedStopDeactivatesTheVideoOutput) {
  FilterRig rig;
  rig.ConnectAll(DvdPackVideoType());
  // Run comes straight from the stopped state, so it has to activate the pins itself, without a
  // Pause before it.
  ASSERT_EQ(rig.filter->Run(0), S_OK);
  EXPECT_TRUE(rig.videoOut.allocator.committed);
  EXPECT_TRUE(rig.line21Out.allocator.committed);
  ASSERT_EQ(rig.filter->Stop(), S_OK);
  EXPECT_FALSE(rig.videoOut.allocator.committed);
  EXPECT_TRUE(rig.line21Out.allocator.committed) << "Line 21 output is not deactivated";
}

TEST(FilterState, PauseWithoutVideoOutputActivatesNothing) {
  FilterRig rig;
  ASSERT_EQ(rig.filter->Line21Output()->Connect(rig.line21Out, nullptr), S_OK);
  ASSERT_EQ(rig.filter->Pause(), S_OK);
  EXPECT_EQ(rig.filter->State(), FilterState::Paused);
  EXPECT_FALSE(rig.line21Out.allocator.committed);
}

TEST(FilterState, RunInitialisesTheDecoderOnceWithTheFeatureWord) {
  FilterRig rig;
  const uint32_t flags = 0x5;
  // The feature word has to be set before Run, because the decoder receives it only as the
  // argument of Init.
  rig.filter->Set(KSPROPSETID_DecoderPrivate, 0, {reinterpret_cast<const uint8_t*>(&flags), 4});
  rig.ConnectVideo(ElementaryVideoType());
  ASSERT_EQ(rig.filter->Run(0), S_OK);
  rig.filter->Stop();
  // The second Run must not initialise the decoder again; the size check below would then find two
  // entries.
  rig.filter->Run(0);
  ASSERT_EQ(rig.decoder->initFlags.size(), 1u);
  EXPECT_EQ(rig.decoder->initFlags[0], 5u);
}

// The span does not own its bytes, so `data` must outlive the call it is passed to.
std::span<const uint8_t> Bytes(const void* data, size_t size) {
  return {static_cast<const uint8_t*>(data), size};
}

TEST(PrivateProperties, FeatureWordAfterTheFirstSampleHasNoEffect) {
  FilterRig rig;
  rig.ConnectVideo(ElementaryVideoType());
  rig.filter->Pause();
  MemorySample sample(16);
  // The length must be positive, as the pin returns S_OK for an empty sample without feeding the
  // decoder.
  sample.SetActualDataLength(16);
  ASSERT_EQ(rig.filter->VideoInput()->Receive(sample), S_OK);
  const uint32_t flags = 0xFF;
  // The decoder has already been initialised with 0, so the late word is turned down with S_FALSE,
  // and the Run below neither applies it nor calls Init again.
  EXPECT_EQ(rig.filter->Set(KSPROPSETID_DecoderPrivate, 0, Bytes(&flags, 4)), S_FALSE);
  rig.filter->Run(0);
  ASSERT_EQ(rig.decoder->initFlags.size(), 1u);
  EXPECT_EQ(rig.decoder->initFlags[0], 0u);
  uint8_t out[4] = {};
  // Id 0 can be set but not read back.
  EXPECT_EQ(rig.filter->Get(KSPROPSETID_DecoderPrivate, 0, out), S_FALSE);
}

TEST(PrivateProperties, ColourControlsRoundTrip) {
  FilterRig rig;
  const int32_t set[4] = {140, 200, 118, 128};
  EXPECT_EQ(rig.filter->Set(KSPROPSETID_DecoderPrivate, 3, Bytes(set, 16)), S_OK);
  // The second of the four values arrives as Contrast, which pins down the order within the block.
  EXPECT_EQ(rig.converter->colours.Contrast, 200);
  int32_t got[4] = {};
  EXPECT_EQ(rig.filter->Get(KSPROPSETID_DecoderPrivate, 3, {reinterpret_cast<uint8_t*>(got), 16}),
            S_OK);
  EXPECT_EQ(std::memcmp(got, set, 16), 0);

  // Starting from the values set above, this shows that a later Set replaces them in the
  // converter.
  const int32_t neutral[4] = {128, 128, 128, 128};
  rig.filter->Set(KSPROPSETID_DecoderPrivate, 3, Bytes(neutral, 16));
  EXPECT_EQ(rig.converter->colours.Brightness, 128);
  EXPECT_EQ(rig.converter->colours.Contrast, 128);

  // 12 bytes hold three of the four 32-bit values.
  EXPECT_EQ(rig.filter->Set(KSPROPSETID_DecoderPrivate, 3, Bytes(set, 12)), E_INVALIDARG)
      << "a short block is refused, not read past its end";
}

TEST(PrivateProperties, OtherSetsAndIds) {
  FilterRig rig;
  const uint8_t none[4] = {};
  uint8_t out[4] = {};
  struct Case {
    Guid set;
    uint32_t id;
    HRESULT expected;
  };
  // Of the frame-step ids tried, 1 and 4 are acknowledged while 0 and 5 are not. The filter also
  // declines the pin category, which the input pin answers for itself further down.
  const Case cases[] = {
      {AM_KSPROPSETID_FrameStep, 0, S_FALSE}, {AM_KSPROPSETID_FrameStep, 1, S_OK},
      {AM_KSPROPSETID_FrameStep, 4, S_OK},    {AM_KSPROPSETID_FrameStep, 5, S_FALSE},
      {KSPROPSETID_DecoderPrivate, 7, S_FALSE}, {AMPROPSETID_Pin, 0, S_FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rig.filter->Set(c.set, c.id, none), c.expected);
    EXPECT_EQ(rig.filter->Get(c.set, c.id, out), c.expected);
    // QuerySupported answers S_OK even where Set and Get return S_FALSE, so it does not tell
    // whether an id has any effect.
    EXPECT_EQ(rig.filter->QuerySupported(c.set, c.id), S_OK);
  }
  CVideoInputPin* in = rig.filter->VideoInput();
  // All three property methods of the pin share one test of set and id. Nothing is stored or
  // returned beyond the result code.
  EXPECT_EQ(in->SetProperty(AMPROPSETID_Pin, 0), S_OK);
  EXPECT_EQ(in->GetProperty(AMPROPSETID_Pin, 1), S_FALSE);
  EXPECT_EQ(in->QuerySupported(KSPROPSETID_DecoderPrivate, 0), S_FALSE);
}

}  // namespace
}  // namespace kovalmo::test
