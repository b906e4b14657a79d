// Run-length decoding of subpicture pixel data.
#include <gtest/gtest.h>

#include <vector>

#include "filter/subpicture/run_length.h"
#include "spu_builder.h"

namespace kovalmo {
namespace {

std::vector<SubpictureRun> Decode(const test::Bytes& data, const PixelDataLayout& layout,
                                  size_t capacity = 1000) {
  std::vector<SubpictureRun> runs(capacity);
  runs.resize(DecodeRuns(data, layout, runs));
  return runs;
}

TEST(RunLength, CodesOfEveryWidth) {
  // 4-bit 01 11: 1 pixel of 3; 8-bit 0001 0110: 5 of 2; 12-bit 0000 0101 0001: 20 of 1;
  // 16-bit 0000 0001 0000 0000: 64 of 0; then 16-bit length 0: the rest of the line of 2.
  const test::Bytes data = {0x71, 0x60, 0x51, 0x01, 0x00, 0x00, 0x02};
  const auto runs = Decode(data, {0, 0, 7, 100, 1});
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0], (SubpictureRun{1, 3}));
  EXPECT_EQ(runs[1], (SubpictureRun{5, 2}));
  EXPECT_EQ(runs[2], (SubpictureRun{20, 1}));
  EXPECT_EQ(runs[3], (SubpictureRun{64, 0}));
  EXPECT_EQ(runs[4], (SubpictureRun{10, 2}));
}

TEST(RunLength, AFilledLineEndsOnAByteAndTheNextIsOnTheOtherField) {
  // Top field at 0: line 0 is 1 pixel of 1 and a fill of 1 (nibbles 5 0 0 0 1,
  // ending mid-byte), line 2 starts on the next byte: 1 pixel of 3 and a
  // fill of 2. Bottom field at 6: line 1 is a fill of 3.
  const test::Bytes data = {0x50, 0x00, 0x10, 0x70, 0x00, 0x20, 0x00, 0x03};
  const auto runs = Decode(data, {0, 6, 8, 8, 3});
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0], (SubpictureRun{1, 1}));
  EXPECT_EQ(runs[1], (SubpictureRun{7, 1}));
  EXPECT_EQ(runs[2], (SubpictureRun{8, 3}));
  // The bottom field has reached the control table, but the last line of
  // an odd-height area is on the top field and still decodes.
  EXPECT_EQ(runs[3], (SubpictureRun{1, 3}));
  EXPECT_EQ(runs[4], (SubpictureRun{7, 2}));
}

TEST(RunLength, ARunLongerThanTheRestOfItsLineIsCutThere) {
  const test::Bytes data = {0x0F, 0xF0, 0x51, 0x00};  // 63 pixels of 3 in a 10-pixel line; bottom at 2
  const auto runs = Decode(data, {0, 2, 4, 10, 2});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (SubpictureRun{10, 3}));
  EXPECT_EQ(runs[1], (SubpictureRun{1, 1}));
}

TEST(RunLength, StopsAtTheUnitEndTheTableEndAndWithoutBottomField) {
  const test::Bytes ones(100, 0x55);  // 1-pixel runs of 1
  EXPECT_EQ(Decode(ones, {0, 50, 40, 720, 100}).size(), 0u);      // bottom field past the table
  EXPECT_EQ(Decode(ones, {0, 90, 100, 20, 100}).size(), 60u);     // lines 0, 1 (to the table), 2
  EXPECT_EQ(Decode(ones, {0, 0, 100, 720, 100}, 64).size(), 64u);  // run table full
  EXPECT_EQ(Decode(ones, {90, 0, 100, 720, 100}).size(), 20u);     // codes past the unit's end
  EXPECT_EQ(Decode(ones, {0, 0, 100, 0, 4}).size(), 0u);           // empty area
}

}  // namespace
}  // namespace kovalmo
