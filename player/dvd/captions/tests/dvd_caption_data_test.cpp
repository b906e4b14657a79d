// Field 1 byte pairs out of DVD caption user data blocks.
#include "player/dvd/captions/dvd_caption_data.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace solvanta::captions {
namespace {

// A block of user data and the field 1 pairs expected from it, in stream order.
struct Case {
  // Becomes the suffix of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<uint8_t> block;
  std::vector<BytePair> pairs;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in Case's namespace.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CaptionDataCases : public ::testing::TestWithParam<Case> {};

TEST_P(CaptionDataCases, FieldOnePairs) { EXPECT_EQ(FieldOnePairs(GetParam().block), GetParam().pairs); }

// The byte after the four header bytes tells how the three-byte fields are laid out: 0x84 gives
// two groups of two fields with field 1 first; 0x02 has the top bit clear, so its one group has
// field 1 second; 0x83 has the low bit set, which adds a third field.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CaptionDataCases,
    ::testing::Values(
        Case{"FieldOneFirst",
             {'C', 'C', 0x01, 0xF8, 0x84, 0xFF, 0x94, 0x20, 0xFE, 0x80, 0x80, 0xFF, 0xC1, 0xC2, 0xFE, 0x15, 0x26},
             {{0x94, 0x20}, {0xC1, 0xC2}}},
        Case{"FieldTwoFirst", {'C', 'C', 0x01, 0xF8, 0x02, 0xFE, 0x15, 0x2C, 0xFF, 0x94, 0x2F}, {{0x94, 0x2F}}},
        Case{"BehindItsStartCode",
             {0x00, 0x00, 0x01, 0xB2, 'C', 'C', 0x01, 0xF8, 0x82, 0xFF, 0x94, 0x20, 0xFE, 0x80, 0x80},
             {{0x94, 0x20}}},
        Case{"ExtraField",
             {'C', 'C', 0x01, 0xF8, 0x83, 0xFF, 0x01, 0x02, 0xFE, 0x03, 0x04, 0xFF, 0x05, 0x06},
             {{0x01, 0x02}, {0x05, 0x06}}},
        Case{"BothMarkedFieldOneToldByPlace",
             {'C', 'C', 0x01, 0xF8, 0x82, 0xFF, 0x01, 0x02, 0xFF, 0x03, 0x04},
             {{0x01, 0x02}}},
        Case{"CountBeyondTheBlock",
             {'C', 'C', 0x01, 0xF8, 0x9E, 0xFF, 0x01, 0x02, 0xFE, 0x03, 0x04, 0xFF, 0x05},
             {{0x01, 0x02}}},
        Case{"OtherBytesEndTheBlock",
             {'C', 'C', 0x01, 0xF8, 0x86, 0xFF, 0x01, 0x02, 0xFE, 0x03, 0x04, 0x00, 0x05, 0x06},
             {{0x01, 0x02}}},
        Case{"FewerGroupsThanSent",
             {'C', 'C', 0x01, 0xF8, 0x82, 0xFF, 0x01, 0x02, 0xFE, 0x03, 0x04, 0xFF, 0x05, 0x06},
             {{0x01, 0x02}}},
        Case{"NoGroups", {'C', 'C', 0x01, 0xF8, 0x80, 0x80, 0xFE, 0x14}, {}},
        Case{"AttributeOnly", {'C', 'C', 0x01, 0xF8, 0x94, 0x20}, {}},
        Case{"OtherUserData", {'G', 'A', '9', '4', 0x03, 0x41, 0xFF, 0x01, 0x02}, {}},
        Case{"OtherTypeCode", {'C', 'C', 0x02, 0xF8, 0x82, 0xFF, 0x01, 0x02}, {}},
        Case{"CutInTheHeader", {'C', 'C', 0x01, 0xF8}, {}}, Case{"Empty", {}, {}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(CaptionData, EveryCutOfABlockStaysInside) {
  // Each prefix of a long block gives the pairs of its whole groups only.
  std::vector<uint8_t> block = {'C', 'C', 0x01, 0xF8, 0x9E};
  // Fifteen groups match the count in 0x9E and make 95 bytes in all. Both bytes of a field 1 pair
  // hold its index, which the last check relies on.
  for (uint8_t i = 0; i < 15; ++i) block.insert(block.end(), {0xFF, i, i, 0xFE, 0x80, 0x80});
  for (size_t size = 0; size <= block.size(); ++size) {
    const std::vector<BytePair> pairs = FieldOnePairs({block.data(), size});
    // Whole fields alternate 1, 2, 1, ... from the first.
    const size_t fields = size < 5 ? 0 : (size - 5) / 3;
    // Field 1 counts once its own three bytes are in, without waiting for field 2: size 14 has
    // three fields and gives two pairs, size 13 has two and gives one.
    const size_t whole = (fields + 1) / 2;
    ASSERT_EQ(pairs.size(), whole) << size;
    for (size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].first, i);
  }
}

}  // namespace
}  // namespace solvanta::captions
