// Display order, skipping, times and the use of the picture store, driven by
// small synthetic streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "stream_builder.h"

namespace kovalmo {
namespace {

using testing::BitWriter;
using testing::EmptySlice;
using testing::PictureHeader;
using testing::RecordingSink;
using testing::SequenceHeader;
using testing::Unit;

// A picture of an MPEG-1 stream; the slice arrives at time `id`.
void AddPicture(std::vector<Unit>& units, int type, int id) {
  // The header alone shows nothing in the results. The id travels as the arrival time of the
  // slice, and the tests recognise the delivered pictures by it.
  units.push_back(PictureHeader(type));
  Unit slice = EmptySlice();
  slice.arrival = id;
  units.push_back(slice);
}

// A decoder wired to a recording sink, with error texts collected and other diagnostics ignored.
// The decoder holds the address of `sink` and a callback that captures `this`, so a Fixture must
// stay where it was constructed.
struct Fixture {
  Decoder decoder{0};
  RecordingSink sink;
  std::vector<std::string> errors;
  Fixture() {
    decoder.SetPictureSink(&sink);
    decoder.SetDiagnostics([this](DiagnosticStream stream, std::string_view text) {
      if (stream == DiagnosticStream::Error) errors.emplace_back(text);
    });
  }
  // The ids given to AddPicture, in the order of delivery. A picture that was skipped is simply
  // absent here.
  std::vector<int64_t> Arrivals() const {
    std::vector<int64_t> out;
    for (const auto& d : sink.deliveries) out.push_back(d.arrival);
    return out;
  }
  // Display positions as the decoder counted them. Skipped pictures use up a number, so gaps show
  // here that a plain count of deliveries would hide.
  std::vector<uint32_t> Indexes() const {
    std::vector<uint32_t> out;
    for (const auto& d : sink.deliveries) out.push_back(d.displayIndex);
    return out;
  }
};

// Decode order I0 P3 B1 B2 P6 B4 B5 (picture ids by display position).
std::vector<Unit> ReorderedStream() {
  // Each P picture precedes the B pictures shown before it, since they predict from it: P3 is
  // coded second and shown fourth. No sequence end is appended, so that each test chooses how the
  // stream ends.
  std::vector<Unit> units = {SequenceHeader(16, 16), testing::GroupHeader()};
  const int order[][2] = {{kPictureI, 0}, {kPictureP, 3}, {kPictureB, 1}, {kPictureB, 2},
                          {kPictureP, 6}, {kPictureB, 4}, {kPictureB, 5}};
  for (const auto& [type, id] : order) AddPicture(units, type, id);
  return units;
}

TEST(DecodeLoopTest, DeliversInDisplayOrderWithRisingTimes) {
  Fixture f;
  auto units = ReorderedStream();
  units.push_back(testing::SequenceEnd());
  testing::FeedUnits(f.decoder, units);
  EXPECT_EQ(f.Arrivals(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.Indexes(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  for (size_t i = 0; i < f.sink.deliveries.size(); ++i) {
    // One frame lasts 400000 units of 100 ns, which is 40 ms at 25 frames per second, so picture 6
    // is due at 2400000.
    EXPECT_EQ(f.sink.deliveries[i].pts, static_cast<int64_t>(i) * 400000);
    EXPECT_EQ(f.sink.deliveries[i].duration, 400000);
  }
}

TEST(DecodeLoopTest, StartTimeSetsTheRunningTimeOnlyWhenGiven) {
  for (const int64_t start : {int64_t{0}, int64_t{5'000'000}}) {
    Fixture f;
    std::vector<Unit> first = {SequenceHeader(16, 16)};
    AddPicture(first, kPictureI, 0);
    // Nothing comes out of this input yet: I0 is a reference and is held until the next one
    // starts. The start time of the second input therefore applies to I0, not to the picture that
    // input carries: 5000000 for I0 and 5400000 for I1.
    f.decoder.Feed(testing::Join(first), 0, 0);
    std::vector<Unit> second;
    AddPicture(second, kPictureI, 1);
    second.push_back(testing::SequenceEnd());
    // I0 is shown when I1 starts, at the time this sample gives, if any.
    f.decoder.Feed(testing::Join(second), start, 1);
    ASSERT_EQ(f.sink.deliveries.size(), 2u) << start;
    EXPECT_EQ(f.sink.deliveries[0].pts, start);
    EXPECT_EQ(f.sink.deliveries[1].pts, start + 400000);
  }
}

TEST(DecodeLoopTest, FlushDeliversTheLastReferenceWithoutSequenceEnd) {
  Fixture f;
  testing::FeedUnits(f.decoder, ReorderedStream());
  // B5's last slice waits for a start code that never comes.
  EXPECT_EQ(f.Arrivals(), (std::vector<int64_t>{0, 1, 2, 3, 4}));
  // Flush has to finish B5 first and only then release P6, the held reference that is shown after
  // it.
  f.decoder.Flush();
  EXPECT_EQ(f.Arrivals(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
  f.decoder.Flush();  // nothing is delivered twice
  EXPECT_EQ(f.sink.deliveries.size(), 7u);
}

// A B picture without references cannot be decoded, but its place on the time line is kept: it
// uses up display index 0 and the first 400000 units, so I1 comes out with index 1 at 400000.
TEST(DecodeLoopTest, LeadingBPictureIsSkippedButTakesItsTurn) {
  Fixture f;
  std::vector<Unit> units = {SequenceHeader(16, 16)};
  AddPicture(units, kPictureB, 0);
  AddPicture(units, kPictureI, 1);
  AddPicture(units, kPictureP, 2);
  units.push_back(testing::SequenceEnd());
  testing::FeedUnits(f.decoder, units);
  ASSERT_EQ(f.Arrivals(), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(f.sink.deliveries[0].displayIndex, 1u);
  EXPECT_EQ(f.sink.deliveries[0].pts, 400000);
}

// P5 is held while its B pictures are decoded, so no delivery falls between the report and B1.
// Each skipped B picture lowers the count by one, and decoding resumes at zero. The display
// indexes keep the gap, 0 then 3.
TEST(DecodeLoopTest, LateCountSkipsBPicturesButNeverI) {
  Fixture f;
  f.sink.lateCounts = {2};  // reported when I0 is delivered, as P5 starts
  std::vector<Unit> units = {SequenceHeader(16, 16)};
  AddPicture(units, kPictureI, 0);
  AddPicture(units, kPictureP, 5);
  AddPicture(units, kPictureB, 1);  // skipped (2 -> 1)
  AddPicture(units, kPictureB, 2);  // skipped (1 -> 0)
  AddPicture(units, kPictureB, 3);  // decoded
  AddPicture(units, kPictureB, 4);
  units.push_back(testing::SequenceEnd());
  testing::FeedUnits(f.decoder, units);
  EXPECT_EQ(f.Arrivals(), (std::vector<int64_t>{0, 3, 4, 5}));
  EXPECT_EQ(f.Indexes(), (std::vector<uint32_t>{0, 3, 4, 5}));
}

// `late` is the count the sink reports once, `shown` the ids that must still be delivered.
struct PSkipCase {
  int late;
  std::vector<int64_t> shown;
};

class PSkipTest : public ::testing::TestWithParam<PSkipCase> {};

// P1 is shown even with a count of 4, so a count reported while a picture starts first acts on the
// picture after it. P3 is then skipped, and B2 and P4 go with it because they predict from it. I5
// needs no reference and ends the gap, with display index 5 in both cases since skipped pictures
// are counted.
TEST_P(PSkipTest, FourLatePicturesSkipPAndEverythingThatDependsOnIt) {
  Fixture f;
  f.sink.lateCounts = {GetParam().late};  // reported when I0 is delivered, as P1 starts
  std::vector<Unit> units = {SequenceHeader(16, 16)};
  AddPicture(units, kPictureI, 0);
  AddPicture(units, kPictureP, 1);
  AddPicture(units, kPictureP, 3);
  AddPicture(units, kPictureB, 2);
  AddPicture(units, kPictureP, 4);
  units.push_back(testing::GroupHeader());
  AddPicture(units, kPictureI, 5);
  units.push_back(testing::SequenceEnd());
  testing::FeedUnits(f.decoder, units);
  EXPECT_EQ(f.Arrivals(), GetParam().shown);
  EXPECT_EQ(f.sink.deliveries.back().displayIndex, 5u);
}

// 3 and 4 lie on either side of the threshold for skipping P pictures. With 3, B2 is shown as
// well: P1 is delivered as P3 starts, before B2 is reached, unlike in the test above.
INSTANTIATE_TEST_SUITE_P(LateCounts, PSkipTest,
                         ::testing::Values(PSkipCase{3, {0, 1, 2, 3, 4, 5}}, PSkipCase{4, {0, 1, 5}}));

TEST(DecodeLoopTest, DurationsFollowFrameRateAndRepeatedFields) {
  struct Case {
    int rateCode;
    std::vector<int> repeat;
    std::vector<int32_t> durations;
  };
  // A repeated field adds half a frame time. At 30000/1001 frames per second a frame lasts
  // 333666.67 units, so three fields make exactly 500500. Fractions round up: 24000/1001 gives
  // 417083.33, expected as 417084.
  const Case cases[] = {{4, {1, 0, 1, 0}, {500500, 333667, 500500, 333667}},
                        {3, {0, 0, 0, 0}, {400000, 400000, 400000, 400000}},
                        {1, {0, 0, 0, 0}, {417084, 417084, 417084, 417084}}};
  for (const Case& c : cases) {
    Fixture f;
    // The sequence extension marks the stream as MPEG-2; repeat_first_field is sent in the picture
    // coding extension, which MPEG-1 does not have.
    std::vector<Unit> units = {SequenceHeader(16, 16, c.rateCode), testing::SequenceExtension(1)};
    for (size_t i = 0; i < c.repeat.size(); ++i) {
      units.push_back(PictureHeader(kPictureI));
      testing::CodingExtension e;
      e.repeatFirstField = c.repeat[i];
      units.push_back(testing::PictureCodingExtension(e));
      units.push_back(EmptySlice());
    }
    units.push_back(testing::SequenceEnd());
    testing::FeedUnits(f.decoder, units);
    ASSERT_EQ(f.sink.deliveries.size(), c.durations.size());
    int64_t pts = 0;
    for (size_t i = 0; i < c.durations.size(); ++i) {
      EXPECT_EQ(f.sink.deliveries[i].duration, c.durations[i]) << "rate code " << c.rateCode;
      // Times must be the running sum of the durations without a gap: 0, 500500, 834167, 1334667
      // for the first case.
      EXPECT_EQ(f.sink.deliveries[i].pts, pts);
      pts += c.durations[i];
    }
  }
}

TEST(DecodeLoopTest, NewSequenceDeliversTheHeldReferenceAndKeepsItOnlyAtTheSameSize) {
  struct Case {
    int width;
    std::vector<int64_t> arrivals;
  };
  const Case cases[] = {
      {16, {0, 1, 2}},
      // P1 is still held for display order when the new size comes: it is
      // shown, then dropped as a reference, so P2 has none and is skipped.
      {32, {0, 1}},
      // The same for a sequence of a size that is refused.
      {3840, {0, 1}},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::vector<Unit> units = {SequenceHeader(16, 16)};
    AddPicture(units, kPictureI, 0);
    AddPicture(units, kPictureP, 1);
    units.push_back(SequenceHeader(c.width, 16));
    AddPicture(units, kPictureP, 2);
    units.push_back(testing::SequenceEnd());
    testing::FeedUnits(f.decoder, units);
    f.decoder.Flush();
    EXPECT_EQ(f.Arrivals(), c.arrivals) << c.width;
  }
}

TEST(DecodeLoopTest, OversizedSequenceIsRefusedWithADiagnostic) {
  Fixture f;
  std::vector<Unit> units = {SequenceHeader(3840, 2160)};
  AddPicture(units, kPictureI, 0);
  AddPicture(units, kPictureI, 1);
  units.push_back(testing::SequenceEnd());
  testing::FeedUnits(f.decoder, units);
  f.decoder.Flush();
  EXPECT_TRUE(f.decoder.sizeRefused());
  EXPECT_TRUE(f.sink.deliveries.empty());
  // Pictures of a refused sequence take no turn in display order, unlike skipped B pictures.
  EXPECT_EQ(f.decoder.picturesInDisplayOrder(), 0u);
  // Two pictures follow the header, yet the refusal is reported once, not for each picture.
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_NE(f.errors[0].find("3840x2160"), std::string::npos);
}

// Picture 0 has a valid header and slice but belongs to the rejected sequence, so it must not
// appear. The next sequence header with an accepted extension is enough to resume, and the error
// is reported once.
TEST(DecodeLoopTest, RejectedSequenceExtensionStopsDecodingUntilTheNextSequence) {
  Fixture f;
  std::vector<Unit> units = {SequenceHeader(16, 16), testing::SequenceExtension(1, 2)};  // 4:2:2
  AddPicture(units, kPictureI, 0);
  units.push_back(SequenceHeader(16, 16));
  units.push_back(testing::SequenceExtension(1));
  AddPicture(units, kPictureI, 1);
  units.push_back(testing::SequenceEnd());
  testing::FeedUnits(f.decoder, units);
  EXPECT_EQ(f.Arrivals(), (std::vector<int64_t>{1}));
  EXPECT_EQ(f.errors, (std::vector<std::string>{"bad extension\n"}));
}

TEST(DecodeLoopTest, DiscontinuityIgnoresSlicesUntilThePictureHeader) {
  Fixture f;
  std::vector<Unit> units = {SequenceHeader(16, 16)};
  AddPicture(units, kPictureI, 0);
  units.push_back(EmptySlice(2));  // cut short by the discontinuity
  testing::FeedUnits(f.decoder, units);
  // The slice after the discontinuity would start a picture of its own.
  f.decoder.Feed(testing::Join({EmptySlice(3), PictureHeader(kPictureI), EmptySlice(), testing::SequenceEnd()}), 0,
                 7, true);
  // I0 is still delivered although the input broke off after it. A third entry would mean that the
  // stray slice had been taken for a picture.
  EXPECT_EQ(f.Arrivals(), (std::vector<int64_t>{0, 7}));
}

// Records which store record each shown picture was delivered from.
class RecordSink : public StampingSink {
 public:
  // The addresses serve only as identities; the pictures behind them are reused and are not read
  // through these pointers.
  std::vector<const DecodedPicture*> records;

 protected:
  int DeliverPicture(DecodedPicture& p) override {
    records.push_back(&p);
    return 0;
  }
};

TEST(DecodeLoopTest, ReorderedPicturesCycleThroughFourRecords) {
  Decoder decoder(0);
  RecordSink sink;
  decoder.SetPictureSink(&sink);
  std::vector<Unit> units = {SequenceHeader(16, 16)};
  int id = 0;
  for (int group = 0; group < 4; ++group) {
    units.push_back(testing::GroupHeader());
    AddPicture(units, kPictureI, id + 2);
    AddPicture(units, kPictureB, id);
    AddPicture(units, kPictureB, id + 1);
    AddPicture(units, kPictureP, id + 5);
    AddPicture(units, kPictureB, id + 3);
    AddPicture(units, kPictureB, id + 4);
    id += 6;
  }
  units.push_back(testing::SequenceEnd());
  testing::FeedUnits(decoder, units);
  // Two references, the B picture being decoded and the newest shown picture.
  ASSERT_GT(sink.records.size(), 16u);
  EXPECT_EQ(std::set<const DecodedPicture*>(sink.records.begin(), sink.records.end()).size(), 4u);
  // The picture shown last must stay intact while the next one is produced, so two deliveries in a
  // row may not share a record.
  for (size_t i = 1; i < sink.records.size(); ++i) EXPECT_NE(sink.records[i], sink.records[i - 1]) << i;
}

}  // namespace
}  // namespace kovalmo
