// Sample flow: DVD packs, time stamps, lateness, format announcements,
// re-deliveries, snapshots, flushing and end of stream.
#include <gtest/gtest.h>

#include <thread>

#include "filter/media_types.h"
#include "filter/tests/fakes.h"

namespace kovalmo::test {
namespace {

using namespace fw;

// Connects the video input for the given type and starts the filter at time 0, so a test can push
// data at once. Tests drive it in two ways: Send goes through the input pin and shows up in
// decoder->feeds, while Deliver hands over a finished picture as the core would and shows up in
// videoOut.received and converter->converted. Times are in 100 ns units, so 400000 is 40 ms. Last
// time, lateness and announced type carry over from picture to picture, which is why table tests
// build a new rig for each case.
struct DeliveryRig : FilterRig {
  explicit DeliveryRig(const MediaType& input = ElementaryVideoType()) {
    ConnectVideo(input);
    // A stopped filter refuses samples with VFW_E_WRONG_STATE, so the rig has to be running before
    // the first Send.
    filter->Run(0);
  }
  // A picture handed over by the core; returns the late count.
  int Deliver(DecodedPicture& picture) { return decoder->Deliver(picture); }
};

// A video pack whose PES packet of `packetLength` bytes (after its length
// field) is followed by a padding packet where it is shorter than the pack.
std::vector<uint8_t> DvdPack(uint8_t headerLength, uint16_t packetLength = 2048 - 20) {
  std::vector<uint8_t> pack(2048);
  const uint8_t packStart[] = {0x00, 0x00, 0x01, 0xBA};
  const uint8_t videoPes[] = {0x00, 0x00, 0x01, 0xE0};
  std::copy(std::begin(packStart), std::end(packStart), pack.begin());
  std::copy(std::begin(videoPes), std::end(videoPes), pack.begin() + 14);
  pack[18] = static_cast<uint8_t>(packetLength >> 8);
  pack[19] = static_cast<uint8_t>(packetLength);
  pack[22] = headerLength;
  // The pattern gives neighbouring bytes different values, so a payload cut at the wrong offset
  // fails the comparison. It has to be written before the padding start code, which overwrites
  // part of it.
  for (size_t i = 23; i < pack.size(); ++i) pack[i] = static_cast<uint8_t>(i * 7);
  const size_t padding = 20u + packetLength;
  // Padding needs room for its start code and length field, 6 bytes. A packetLength of 1000 puts
  // it at byte 1020; the default puts it at 2048, past the end, so none is written.
  if (padding + 6 <= pack.size()) {
    const uint8_t paddingStart[] = {0x00, 0x00, 0x01, 0xBE};
    std::copy(std::begin(paddingStart), std::end(paddingStart), pack.begin() + static_cast<std::ptrdiff_t>(padding));
  }
  return pack;
}

// Passes one sample through the input pin on the caller's thread and returns the pin's answer.
// Without a start value SetTime is not called, so the sample carries no time at all, which differs
// from a time of 0.
HRESULT Send(CDecoderFilter& filter, std::vector<uint8_t> bytes, std::optional<int64_t> start = {},
             bool discontinuity = false) {
  MemorySample sample(bytes);
  // The length is set explicitly so that an empty vector makes a sample with no data.
  sample.SetActualDataLength(static_cast<int32_t>(bytes.size()));
  if (start) sample.SetTime(&*start, nullptr);
  sample.SetDiscontinuity(discontinuity);
  return filter.VideoInput()->Receive(sample);
}

TEST(VideoInput, DvdPackPayloadFollowsThePesHeader) {
  DeliveryRig rig(DvdPackVideoType());
  const std::vector<uint8_t> pack = DvdPack(5);
  ASSERT_EQ(Send(*rig.filter, pack, 900000, true), S_OK);
  ASSERT_EQ(rig.decoder->feeds.size(), 1u);
  const FeedCall& feed = rig.decoder->feeds[0];
  ASSERT_EQ(feed.data.size(), 2020u);
  EXPECT_TRUE(std::equal(feed.data.begin(), feed.data.end(), pack.begin() + 28));
  EXPECT_EQ(feed.start, 900000);
  EXPECT_TRUE(feed.discontinuity);
}

TEST(VideoInput, DvdPackPayloadEndsWithItsPesPacket) {
  // A short PES packet: the padding packet after it is no video.
  DeliveryRig rig(DvdPackVideoType());
  const std::vector<uint8_t> pack = DvdPack(5, 1000);
  ASSERT_EQ(Send(*rig.filter, pack), S_OK);
  ASSERT_EQ(rig.decoder->feeds.size(), 1u);
  // The packet length counts from byte 20 and covers 3 fixed header bytes and the 5 bytes of
  // headerLength, so 1000 leaves 992 bytes of video.
  ASSERT_EQ(rig.decoder->feeds[0].data.size(), 1000u - 3 - 5);
  EXPECT_TRUE(std::equal(rig.decoder->feeds[0].data.begin(), rig.decoder->feeds[0].data.end(), pack.begin() + 28));

  // A header that claims more than its packet holds gives nothing to decode.
  ASSERT_EQ(Send(*rig.filter, DvdPack(5, 6)), S_OK);
  EXPECT_EQ(rig.decoder->feeds.size(), 1u);
}

// Two kinds of refusal are told apart: a full-size pack with other start codes is skipped with
// S_OK so the stream goes on, while a sample of the wrong size returns an error. Neither reaches
// the decoder.
TEST(VideoInput, PacksWithoutTheExpectedStartCodesAreIgnored) {
  DeliveryRig rig(DvdPackVideoType());
  std::vector<uint8_t> navPack = DvdPack(5);
  navPack[17] = 0xBB;  // system header instead of video PES
  std::vector<uint8_t> noPack = DvdPack(5);
  noPack[3] = 0xB3;
  EXPECT_EQ(Send(*rig.filter, navPack), S_OK);
  EXPECT_EQ(Send(*rig.filter, noPack), S_OK);
  EXPECT_EQ(Send(*rig.filter, std::vector<uint8_t>(100, 0)), VFW_E_SAMPLE_TIME_NOT_SET)
      << "a sample that is no pack is not decoded";
  EXPECT_TRUE(rig.decoder->feeds.empty());
}

TEST(VideoInput, ElementaryStreamSamplesAreFedWhole) {
  DeliveryRig rig;
  // This sample has the size of a DVD pack on purpose: the connected media type, not the size,
  // decides whether headers are stripped.
  ASSERT_EQ(Send(*rig.filter, std::vector<uint8_t>(2048, 1)), S_OK);
  ASSERT_EQ(Send(*rig.filter, std::vector<uint8_t>(10, 2), 400000), S_OK);
  ASSERT_EQ(Send(*rig.filter, std::vector<uint8_t>(10, 3), 0), S_OK);
  // An empty sample succeeds but is not fed, so four sends give three feeds.
  ASSERT_EQ(Send(*rig.filter, {}), S_OK);
  ASSERT_EQ(rig.decoder->feeds.size(), 3u);
  EXPECT_EQ(rig.decoder->feeds[0].data.size(), 2048u);
  EXPECT_FALSE(rig.decoder->feeds[0].start) << "no time stamp gives none";
  EXPECT_EQ(rig.decoder->feeds[1].start, 400000);
  EXPECT_EQ(rig.decoder->feeds[2].start, 0) << "0 is a time";
}

TEST(VideoInput, ArrivalTimeIsClockTimeSinceRunOrTheSampleTimeWithoutClock) {
  DeliveryRig rig;
  Send(*rig.filter, std::vector<uint8_t>(8), 700000);
  EXPECT_EQ(rig.decoder->feeds.back().arrival, 700000);

  FakeClock clock;
  clock.now = 5'000'000;
  rig.filter->Stop();
  rig.filter->SetSyncSource(&clock);
  rig.filter->Run(1'000'000);
  Send(*rig.filter, std::vector<uint8_t>(8), 700000);
  // The arrival is the clock's time less the start time given to Run: 5,000,000 - 1,000,000 =
  // 4,000,000. The sample's own 700000 no longer matters once there is a clock.
  EXPECT_EQ(rig.decoder->feeds.back().arrival, 4'000'000);
}

// Flushing answers S_FALSE and a stopped filter answers an error, and only the one sample sent
// between the two states is fed. The flush calls must also reach the downstream pin, once each.
TEST(VideoInput, SamplesAreRefusedWhileStoppedOrFlushing) {
  DeliveryRig rig;
  rig.filter->VideoInput()->BeginFlush();
  EXPECT_EQ(rig.videoOut.beginFlushes, 1);
  EXPECT_EQ(Send(*rig.filter, std::vector<uint8_t>(8)), S_FALSE);
  rig.filter->VideoInput()->EndFlush();
  EXPECT_EQ(rig.videoOut.endFlushes, 1);
  EXPECT_EQ(Send(*rig.filter, std::vector<uint8_t>(8)), S_OK);
  rig.filter->Stop();
  EXPECT_EQ(Send(*rig.filter, std::vector<uint8_t>(8)), VFW_E_WRONG_STATE);
  EXPECT_EQ(rig.decoder->feeds.size(), 1u);
}

TEST(VideoInput, EndOfStreamDeliversTheHeldPictureFirst) {
  DeliveryRig rig;
  rig.decoder->held = &rig.Picture(400000);
  ASSERT_EQ(rig.filter->VideoInput()->EndOfStream(), S_OK);
  // The order is the point: the decoder is flushed, its held picture goes downstream, and only
  // then the end of stream. A picture sent after the end would come too late for the renderer to
  // expect it.
  const std::vector<std::string> expected = {"flush", "receive", "eos"};
  EXPECT_EQ(*rig.decoder->log, expected);
}

// Checks the smallest step between output times. With code 3, a picture at 1000 follows one at 0
// too closely and moves to 0 + 166833; 1000000 is far enough on and stays; 1100000 is only 100000
// later and moves to 1000000 + 166833. The stop time is counted from the moved start, not from the
// original one.
TEST(Delivery, TimeStampsKeepPicturesApart) {
  struct Case {
    int frameRateCode;
    std::vector<int64_t> in;
    std::vector<int64_t> out;
  };
  const Case cases[] = {
      // 0 is the first picture's time, not a missing one; pictures that do
      // not move on are pushed half a 60 Hz frame apart.
      {3, {0, 1000, 1000000, 1100000}, {0, 166833, 1000000, 1166833}},
      // 60 Hz pictures keep their own spacing, which is below that.
      {8, {0, 166667, 333334, 500001}, {0, 166667, 333334, 500001}},
  };
  for (const Case& c : cases) {
    DeliveryRig rig;
    for (int64_t pts : c.in) {
      DecodedPicture& picture = rig.Picture(pts, 352, 288, 2, c.frameRateCode);
      picture.duration = 400000;
      rig.Deliver(picture);
    }
    ASSERT_EQ(rig.videoOut.received.size(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(rig.videoOut.received[i].start, c.out[i]);
      EXPECT_EQ(rig.videoOut.received[i].stop, c.out[i] + 400000) << "stop = start + duration";
      EXPECT_EQ(rig.pictures[i]->pts, c.out[i]) << "the time is written back";
    }
    EXPECT_EQ(rig.videoOut.allocator.lastFlags & AM_GBF_NOWAIT, 0u)
        << "stream pictures wait for a buffer";
    // Stopping and running again must forget the last time, or pictures of a new run that begins
    // at 0 would be pushed behind the old ones.
    rig.filter->Stop();
    rig.filter->Run(0);
    EXPECT_EQ(rig.filter->VideoOutput()->LastTime(), 0) << "activation clears the last time";
  }
}

// A picture counts as before the segment when its end is not past the start. With a duration of
// 400000, the one at 600000 ends exactly at 1000000 and is dropped. The one at 800000 ends at
// 1200000, so it is sent with its start raised to 1000000 and its stop unchanged.
TEST(Delivery, PicturesEndingBeforeTheSegmentStartAreNotPushed) {
  DeliveryRig rig;
  rig.filter->VideoInput()->NewSegment(1000000, -1, 1.0);
  for (int64_t pts : {200000, 600000, 800000, 1200000}) {
    DecodedPicture& picture = rig.Picture(pts);
    picture.duration = 400000;
    rig.Deliver(picture);
  }
  ASSERT_EQ(rig.videoOut.received.size(), 2u);
  EXPECT_EQ(rig.videoOut.received[0].start, 1000000) << "the picture on show at the start";
  EXPECT_EQ(rig.videoOut.received[0].stop, 1200000);
}

// The count is the lateness in frame times, with a part of a frame counted as a whole one:
// 1,000,000 / 400,000 = 2.5 gives 3, and 400,000 at code 4 (about 333,667 a frame) gives 2. Zero
// or negative lateness, meaning on time or early, gives 0.
TEST(Delivery, LateCountFromTheRenderersLateness) {
  struct Case {
    int64_t late;
    int frameRateCode;
    int expected;
  };
  const Case cases[] = {
      {1'000'000, 3, 3},  // 100 ms at 25 fps
      {0, 3, 0},
      {-500'000, 3, 0},
      {399'999, 3, 1},
      {400'000, 4, 2},
  };
  for (const Case& c : cases) {
    DeliveryRig rig;
    // Notify answers E_NOTIMPL although it records the lateness, as the next Deliver shows, so the
    // result is no sign that the report was ignored.
    EXPECT_EQ(rig.filter->VideoOutput()->Notify(c.late), E_NOTIMPL);
    EXPECT_EQ(rig.Deliver(rig.Picture(400000, 720, 576, 2, c.frameRateCode)), c.expected);
    EXPECT_EQ(rig.Deliver(rig.Picture(800000, 720, 576, 2, c.frameRateCode)), c.expected)
        << "the lateness is kept until the next report";
  }
}

TEST(Delivery, ReportAboutOnePictureCountsOnlyForPicturesThatCannotBeOnTime) {
  // 100 ms late about the picture at 0.4 s, 25 fps: pictures before
  // 0.4 + 2 x 0.1 + 0.04 = 0.64 s are late anyway and count 3; from then on
  // the decoder has caught up unless the renderer says otherwise.
  struct Case {
    int64_t time;
    int expected;
  };
  // The end of the window is exclusive: 6,399,999 still counts 3 and 6,400,000 counts 0.
  const Case cases[] = {{4'000'000, 3}, {6'000'000, 3}, {6'399'999, 3}, {6'400'000, 0}, {20'000'000, 0}};
  for (const Case& c : cases) {
    DeliveryRig rig;
    rig.filter->VideoOutput()->Notify(1'000'000, 4'000'000);
    EXPECT_EQ(rig.Deliver(rig.Picture(c.time, 720, 576, 2, 3)), c.expected) << "picture at " << c.time;
  }
}

TEST(Delivery, DecoderAheadOfTheClockDoesNotSkip) {
  // The clock at 0.2 s, the report about a picture at 1 s (its window
  // reaches 1.24 s): pictures a frame or more ahead of the clock go out
  // with no count, as the renderer was held up, not the decoder.
  struct Case {
    int64_t time;
    int expected;
  };
  // All these times lie within the report's window, so only the clock makes the difference. The
  // limit is the clock plus one frame, 2,000,000 + 400,000: a picture at exactly 2,400,000 is far
  // enough ahead to count 0.
  const Case cases[] = {{1'000'000, 3}, {2'000'000, 3}, {2'399'999, 3}, {2'400'000, 0}, {3'200'000, 0}};
  for (const Case& c : cases) {
    DeliveryRig rig;
    rig.filter->SetStreamTimeNow([] { return std::optional<int64_t>{2'000'000}; });
    rig.filter->VideoOutput()->Notify(1'000'000, 10'000'000);
    EXPECT_EQ(rig.Deliver(rig.Picture(c.time, 720, 576, 2, 3)), c.expected) << "picture at " << c.time;
  }
}

TEST(Delivery, NoFreeBufferDropsThePicture) {
  DeliveryRig rig;
  // A whole second of lateness is reported first, so the 0 below shows that a dropped picture
  // gives no late count, rather than that nothing was late.
  rig.filter->VideoOutput()->Notify(10'000'000);
  rig.videoOut.allocator.freeBuffers = 0;
  EXPECT_EQ(rig.Deliver(rig.Picture(400000)), 0);
  EXPECT_TRUE(rig.videoOut.received.empty());
}

// A new format is announced in two ways at once: an event carrying the aspect ratio in p1 and p2,
// and a media type attached to the sample itself. Both happen only when the format differs from
// the one in force, so the second picture has neither and the third, with a new size and aspect,
// sets off the event again.
TEST(Delivery, FirstPictureAnnouncesItsFormat) {
  DeliveryRig rig;
  rig.Deliver(rig.Picture(400000, 352, 288, 2, 3));
  ASSERT_EQ(rig.events.events.size(), 1u);
  EXPECT_EQ(rig.events.events[0].code, 0x1FE);
  EXPECT_EQ(rig.events.events[0].p1, 4);
  EXPECT_EQ(rig.events.events[0].p2, 3);
  ASSERT_TRUE(rig.videoOut.received[0].type);
  const VideoInfoHeader2 vih = *rig.videoOut.received[0].type->FormatAs<VideoInfoHeader2>();
  EXPECT_EQ(vih.bmiHeader.biWidth, 352);
  EXPECT_EQ(vih.bmiHeader.biHeight, 288);
  // YUY2 takes 2 bytes a pixel, so 352 x 288 needs 202,752 bytes; the image size and the type's
  // sample size must agree.
  EXPECT_EQ(vih.bmiHeader.biSizeImage, 352u * 288 * 2);
  EXPECT_EQ(vih.rcTarget.right, 352);
  EXPECT_EQ(vih.AvgTimePerFrame, 400000);
  EXPECT_EQ(rig.videoOut.received[0].type->lSampleSize, 352u * 288 * 2);

  rig.Deliver(rig.Picture(800000, 352, 288, 2, 3));
  EXPECT_EQ(rig.events.events.size(), 1u) << "same format, no announcement";
  EXPECT_FALSE(rig.videoOut.received[1].type);

  rig.Deliver(rig.Picture(1200000, 720, 576, 3, 3));
  ASSERT_EQ(rig.events.events.size(), 2u);
  EXPECT_EQ(rig.events.events[1].p1, 16);
  EXPECT_EQ(rig.events.events[1].p2, 9);
}

// The cases run in order on one rig, because whether a type is announced depends on the picture
// before. Field order and repeated fields change from picture to picture and travel only as sample
// flags; the type changes only between progressive and interlaced sequences.
TEST(Delivery, InterlacedSequencesAreAnnouncedAndEachSampleSaysHowItsFieldsShow) {
  DeliveryRig rig;
  struct Case {
    const char* what;
    bool mpeg1, progressiveSequence, progressiveFrame, topFieldFirst, repeatFirstField;
    bool announced;       // a new type goes with the sample
    bool interlacedType;  // the type in force says the sequence is interlaced
    uint32_t fieldFlags;
  };
  const Case cases[] = {
      {"progressive sequence", false, true, true, false, false, true, false, AM_VIDEO_FLAG_WEAVE},
      {"interlaced, top first", false, false, false, true, false, true, true, AM_VIDEO_FLAG_FIELD1FIRST},
      {"interlaced, bottom first", false, false, false, false, false, false, true, 0},
      {"film frame with a repeated field", false, false, true, true, true, false, true,
       AM_VIDEO_FLAG_WEAVE | AM_VIDEO_FLAG_FIELD1FIRST | AM_VIDEO_FLAG_REPEAT_FIELD},
      {"MPEG-1", true, false, false, true, false, true, false, AM_VIDEO_FLAG_WEAVE},
  };
  int64_t t = 0;
  bool interlacedType = false;
  for (const Case& c : cases) {
    DecodedPicture& picture = rig.Picture(t += 400000);
    picture.mpeg1 = c.mpeg1;
    picture.progressiveSequence = c.progressiveSequence;
    picture.progressiveFrame = c.progressiveFrame;
    picture.topFieldFirst = c.topFieldFirst;
    picture.repeatFirstField = c.repeatFirstField;
    rig.Deliver(picture);
    const Received& r = rig.videoOut.received.back();
    EXPECT_EQ(r.type.has_value(), c.announced) << c.what;
    // Only an announced type updates this, so it holds the type in force for samples that carry
    // none.
    if (r.type) interlacedType = r.type->FormatAs<VideoInfoHeader2>()->dwInterlaceFlags & AMINTERLACE_IsInterlaced;
    EXPECT_EQ(interlacedType, c.interlacedType) << c.what;
    EXPECT_EQ(r.fieldFlags, c.fieldFlags) << c.what;
  }
}

TEST(Delivery, AspectFromTheMpegCode) {
  struct Case {
    int code, width, height;
    uint32_t x, y;
  };
  // Square samples give the picture size reduced to lowest terms: 1920 x 1088 divided by 64 is
  // 30:17. Codes 0 and 9 fall back to 4:3.
  const Case cases[] = {
      {2, 720, 576, 4, 3},      {3, 720, 480, 16, 9}, {4, 720, 576, 221, 100},
      {1, 1920, 1088, 30, 17},  // square samples: the picture's own shape
      {1, 352, 288, 11, 9},     {0, 352, 288, 4, 3},  {9, 720, 576, 4, 3},
  };
  for (const Case& c : cases) {
    const AspectRatio aspect = AspectFromCode(c.code, c.width, c.height);
    EXPECT_EQ(aspect.x, c.x) << c.code;
    EXPECT_EQ(aspect.y, c.y) << c.code;
  }
  // MPEG-1 codes give the pel's shape, not the picture's.
  const Case mpeg1[] = {
      {1, 352, 240, 22, 15},  {8, 352, 288, 176, 135},  // CCIR 601 625 lines: pels 16:15
      {12, 352, 240, 176, 135}, {3, 720, 576, 16, 9},   {15, 352, 288, 11, 9},
  };
  for (const Case& c : mpeg1) {
    const AspectRatio aspect = AspectFromMpeg1Code(c.code, c.width, c.height);
    EXPECT_EQ(aspect.x, c.x) << c.code;
    EXPECT_EQ(aspect.y, c.y) << c.code;
  }
}

// When downstream refuses the new type, the picture is still delivered, without event or attached
// type. The frame duration has to follow the stream all the same, here 333333 for code 5, since
// the late count is worked out from frame times.
TEST(Delivery, RefusedFormatChangeStillUpdatesTheFrameDuration) {
  DeliveryRig rig;
  rig.videoOut.dynamicAccept = E_NOINTERFACE;
  rig.Deliver(rig.Picture(400000, 352, 288, 2, 5));
  EXPECT_TRUE(rig.events.events.empty());
  ASSERT_EQ(rig.videoOut.received.size(), 1u);
  EXPECT_FALSE(rig.videoOut.received[0].type);
  EXPECT_EQ(rig.filter->VideoOutput()->FrameDuration(), 333333);
}

TEST(Delivery, DownstreamTypeSetsTheOutputGeometry) {
  DeliveryRig rig;
  // The width is larger than the picture's 720 and the height is negative; the converter must be
  // given 768 and the positive 576. The granted buffer size is raised to match the wider lines.
  MediaType wide = AnnouncedOutputType(Yuy2OutputType(), 768, -576, 2, 3);
  rig.videoOut.allocator.attachTypes.push_back(wide);
  rig.videoOut.allocator.grantedSize = 768 * 576 * 2;
  rig.Deliver(rig.Picture(400000, 720, 576));
  rig.Deliver(rig.Picture(800000, 720, 576));
  ASSERT_EQ(rig.converter->converted.size(), 2u);
  EXPECT_EQ(rig.converter->converted[0].width, 768);
  EXPECT_EQ(rig.converter->converted[0].height, 576);
  EXPECT_EQ(rig.converter->converted[1].width, 768) << "kept for the following samples";

  MediaType other = Yuy2OutputType();
  // Only the format type changes here, which is enough to make the geometry unusable. The picture
  // is not converted and the late count is 0, yet the sample obtained from the allocator still
  // goes downstream.
  other.formattype = FORMAT_VideoInfo;
  rig.videoOut.allocator.attachTypes.push_back(other);
  EXPECT_EQ(rig.Deliver(rig.Picture(1200000, 720, 576)), 0);
  EXPECT_EQ(rig.converter->converted.size(), 2u) << "no picture written into that sample";
  EXPECT_EQ(rig.videoOut.received.size(), 3u) << "the sample goes on unchanged";
}

// Uses FilterRig directly and connects the input alone, as DeliveryRig would connect the output
// too. Neither feeding nor delivering may fail, and nothing is converted.
TEST(Delivery, UnconnectedOutputDeliversNothing) {
  FilterRig rig;
  rig.filter->VideoInput()->ReceiveConnection(ElementaryVideoType());
  rig.filter->Run(0);
  Send(*rig.filter, std::vector<uint8_t>(8));
  EXPECT_EQ(rig.decoder->Deliver(rig.Picture(400000)), 0);
  EXPECT_TRUE(rig.converter->converted.empty());
}

TEST(Redelivery, ThrottledWithin200Milliseconds) {
  DeliveryRig rig;
  DecodedPicture& picture = rig.Picture(400000);
  rig.Deliver(picture);
  const uint32_t firstStamp = picture.deliveryStamp;

  rig.ticks.now += 150;
  rig.filter->RedeliverLatestThrottled();
  EXPECT_EQ(rig.videoOut.received.size(), 1u);

  // Now 250 ms have passed since the delivery. The refused call at 150 ms did not restart the
  // interval, otherwise only 100 ms would count and this one would be refused as well.
  rig.ticks.now += 100;
  rig.filter->RedeliverLatestThrottled();
  ASSERT_EQ(rig.videoOut.received.size(), 2u);
  // A repeated picture is stamped 333000 after the last time, as sending the same time twice would
  // break the rising order of the output.
  EXPECT_EQ(rig.videoOut.received[1].start, 400000 + 333000);
  EXPECT_GT(picture.deliveryStamp, firstStamp);
}

TEST(Redelivery, AfterTheSequenceEndEveryHighlightChangeIsRedrawn) {
  // A still: no picture of the stream follows the last one to carry a new
  // highlight, so none is held back by the throttle.
  DeliveryRig rig;
  DecodedPicture& picture = rig.Picture(400000);
  rig.Deliver(picture);
  // With the flag set, calls only 50 ms apart both go through, giving three samples with the first
  // delivery.
  rig.decoder->sequenceEnded = true;
  rig.ticks.now += 50;
  rig.filter->RedeliverLatestThrottled();
  rig.ticks.now += 50;
  rig.filter->RedeliverLatestThrottled();
  EXPECT_EQ(rig.videoOut.received.size(), 3u);
}

TEST(Redelivery, IsStampedNoEarlierThanNow) {
  // In a still the last picture's time lies far behind the clock: shown
  // again at that time, a renderer would drop it as late.
  struct Case {
    std::optional<int64_t> now;
    int64_t start;
  } cases[] = {{std::nullopt, 400000 + 333000}, {5'000'000, 5'000'000}, {500000, 400000 + 333000}};
  for (const Case& c : cases) {
    DeliveryRig rig;
    rig.filter->SetStreamTimeNow([&c] { return c.now; });
    rig.Deliver(rig.Picture(400000));
    // Moves past the 200 ms throttle, which would otherwise refuse the repeat.
    rig.ticks.now += 250;
    rig.filter->RedeliverLatestThrottled();
    ASSERT_EQ(rig.videoOut.received.size(), 2u);
    EXPECT_EQ(rig.videoOut.received[1].start, c.start) << c.now.value_or(-1);
  }
}

TEST(Snapshot, WritesTheLatestPictureInsteadOfDeliveringIt) {
  DeliveryRig rig;
  rig.Deliver(rig.Picture(400000, 352, 288));
  const char name[] = "/tmp/shot.bmp";
  // The size includes the terminating zero, which must not end up in the path. The property
  // answers S_FALSE even when the snapshot is written, so success can only be seen in the
  // converter's list.
  EXPECT_EQ(rig.filter->Set(KSPROPSETID_DecoderPrivate, 4,
                            {reinterpret_cast<const uint8_t*>(name), sizeof(name)}),
            S_FALSE);
  ASSERT_EQ(rig.converter->snapshots.size(), 1u);
  EXPECT_EQ(rig.converter->snapshots[0].path, "/tmp/shot.bmp");
  EXPECT_EQ(rig.converter->snapshots[0].width, 352);
  EXPECT_EQ(rig.converter->snapshots[0].height, 288);
  EXPECT_EQ(rig.videoOut.received.size(), 1u) << "the snapshot is not delivered";

  rig.Deliver(rig.Picture(800000, 352, 288));
  EXPECT_EQ(rig.converter->snapshots.size(), 1u) << "the request is cleared";
  EXPECT_EQ(rig.videoOut.received.size(), 2u);
}

// TakeSnapshot reports failure when there is no picture yet or no free buffer to convert into, and
// the converter is not called in either case.
TEST(Snapshot, NothingWrittenWithoutAFreeBufferOrAPicture) {
  DeliveryRig rig;
  EXPECT_FALSE(rig.filter->TakeSnapshot("/tmp/none.bmp"));
  rig.Deliver(rig.Picture(400000));
  rig.videoOut.allocator.freeBuffers = 0;
  EXPECT_FALSE(rig.filter->TakeSnapshot("/tmp/none.bmp"));
  EXPECT_TRUE(rig.converter->snapshots.empty());

  const std::string tooLong(300, 'a');
  EXPECT_EQ(rig.filter->Set(KSPROPSETID_DecoderPrivate, 4,
                            {reinterpret_cast<const uint8_t*>(tooLong.data()), tooLong.size()}),
            S_FALSE);
  EXPECT_TRUE(rig.converter->snapshots.empty());
}

// Re-deliveries from another thread and deliveries from the streaming
// thread take turns; the output pin's time stamps stay strictly rising.
TEST(Redelivery, SerialisedWithStreamingDeliveries) {
  DeliveryRig rig;
  DecodedPicture& first = rig.Picture(400000);
  rig.Deliver(first);
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) {
      rig.ticks.now += 300;
      rig.filter->RedeliverLatest();
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Every streamed picture has time 0, so each one relies on the output pin moving it past
    // whatever was sent last, by either thread.
    rig.decoder->queued.push_back(&rig.Picture(0));
    ASSERT_EQ(Send(*rig.filter, std::vector<uint8_t>(4)), S_OK);
  }
  // The received list is read only after the other thread has ended.
  other.join();
  for (size_t i = 1; i < rig.videoOut.received.size(); ++i)
    ASSERT_GT(rig.videoOut.received[i].start, rig.videoOut.received[i - 1].start);
}

// A snapshot must not wait for the streaming thread, which can sit in the downstream Receive for
// as long as playback is paused. If TakeSnapshot needed a lock held during that call, this test
// would hang rather than fail.
TEST(Snapshot, TakenWhileTheStreamingThreadWaitsDownstream) {
  DeliveryRig rig;
  rig.Deliver(rig.Picture(400000));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Set after the first delivery, so that only the queued picture is held up.
  rig.videoOut.block = &released;
  std::future<void> entered = rig.videoOut.entered.get_future();
  rig.decoder->queued.push_back(&rig.Picture(800000));
  std::thread streaming([&] { Send(*rig.filter, std::vector<uint8_t>(4)); });
  // Waits until the streaming thread is really inside the downstream call; without this the
  // snapshot could run before the thread is blocked and prove nothing.
  entered.wait();
  EXPECT_TRUE(rig.filter->TakeSnapshot("/tmp/paused.bmp"));
  // Released only after the snapshot has returned, and before the join, which would otherwise
  // never end.
  release.set_value();
  streaming.join();
  EXPECT_EQ(rig.converter->snapshots.size(), 1u);
}

}  // namespace
}  // namespace kovalmo::test
