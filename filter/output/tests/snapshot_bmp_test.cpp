/*
 * Writes snapshots into a temporary folder, reads them back as bytes and checks headers, row
 * order, colours and failures. Most tests go through Snapshot, which converts a synthetic picture
 * with a geometry of its own size and then writes it. Others call WriteSnapshotBmp directly to
 * control the stride, the buffer size or the target file. With chroma at 128 the three colour
 * bytes equal the luma, so rows can be recognised by their grey level.
 */
#include "filter/output/snapshot_bmp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "filter/output/tests/test_picture.h"

namespace kovalmo {
namespace {

namespace fs = std::filesystem;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned first, since shifting an int by 24 could reach its sign
  // bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

class OutputSnapshotBmp : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder named after the test keeps tests apart, and clearing it first removes leftovers of
    // an aborted run.
    dir_ = fs::path(::testing::TempDir()) /
           ("snapshot_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Converts `picture` with a geometry of its own size and snapshots it.
  bool Snapshot(const DecodedPicture& picture, const fs::path& file) {
    // The geometry is set before the buffer is sized, because the stride comes from it.
    geometry_ = {picture.width, picture.height};
    buffer_.assign(geometry_.RowStride() * static_cast<size_t>(picture.height), 0);
    ConvertPicture(buffer_, geometry_, picture, {});
    return WriteSnapshotBmp(file, buffer_, geometry_, picture.width, picture.height);
  }

  static std::vector<uint8_t> Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
  OutputGeometry geometry_;
  std::vector<uint8_t> buffer_;
};

TEST_F(OutputSnapshotBmp, WritesBottomUpTwentyFourBitFile) {
  DecodedPicture p = testing::MakePicture(352, 288, 50);
  testing::FillLumaRow(p, 287, 200);
  testing::FillLumaRow(p, 0, 10);
  ASSERT_TRUE(Snapshot(p, dir_ / "snap.bmp"));

  const std::vector<uint8_t> b = Read(dir_ / "snap.bmp");
  // 54 header bytes plus 352 * 288 * 3 = 304128. A row takes 1056 bytes, a multiple of 4, so there
  // is no filler.
  ASSERT_EQ(b.size(), 304182u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 304182u);
  EXPECT_EQ(Le32(b, 6), 0u);
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 352u);
  EXPECT_EQ(Le32(b, 22), 288u);
  EXPECT_EQ(Le16(b, 26), 1u);
  EXPECT_EQ(Le16(b, 28), 24u);
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 34), 352u * 288 * 3);
  for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(Le32(b, at), 0u) << at;
  // Picture row 287 comes first, row 0 last.
  EXPECT_EQ(b[54], 200);
  EXPECT_EQ(b[54 + 352 * 3 - 1], 200);
  EXPECT_EQ(b[54 + 352 * 3], 50);
  EXPECT_EQ(b[b.size() - 1], 10);
}

TEST_F(OutputSnapshotBmp, MidGreyStaysGrey) {
  ASSERT_TRUE(Snapshot(testing::MakePicture(32, 16), dir_ / "grey.bmp"));
  const std::vector<uint8_t> b = Read(dir_ / "grey.bmp");
  ASSERT_EQ(b.size(), 54u + 32 * 16 * 3);
  for (size_t i = 54; i < b.size(); ++i) ASSERT_EQ(b[i], 128) << i;
}

// Truncation shows with negative offsets: cr 0 gives 359 * -128 / 256 = -179.5, cut to -179, and
// half of that is cut to -89, so green is 189. Rounding down would give 190.
TEST(OutputSnapshotPixel, TruncatesTowardZeroAndClamps) {
  struct Case {
    int y, cb, cr;
    BgrPixel bgr;
  };
  for (const Case c : {
           Case{128, 128, 128, {128, 128, 128}},
           Case{100, 255, 128, {255, 55, 100}},   // bOff 225, G = 100 - 45
           Case{100, 1, 128, {0, 145, 100}},      // bOff -225, G = 100 + 45
           Case{100, 128, 0, {100, 189, 0}},      // rOff -179, G = 100 + 89
           Case{200, 128, 255, {200, 111, 255}},  // rOff 178, G = 200 - 89
       }) {
    const BgrPixel p = SnapshotPixel(c.y, c.cb, c.cr);
    EXPECT_EQ(p.b, c.bgr.b) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(p.g, c.bgr.g) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(p.r, c.bgr.r) << c.y << " " << c.cb << " " << c.cr;
  }
}

TEST_F(OutputSnapshotBmp, PicturesWiderThanStandardDefinitionAreWhole) {
  DecodedPicture p = testing::MakePicture(1920, 1088, 60);
  // A bright last column shows that the right edge is neither cut off nor shifted.
  for (int row = 0; row < 1088; ++row) testing::Luma(p, 1919, row) = 240;
  ASSERT_TRUE(Snapshot(p, dir_ / "hd.bmp"));
  const std::vector<uint8_t> b = Read(dir_ / "hd.bmp");
  ASSERT_EQ(b.size(), 54u + 1920 * 1088 * 3);
  EXPECT_EQ(Le32(b, 18), 1920u);
  EXPECT_EQ(b[54 + 1918 * 3], 60);
  EXPECT_EQ(b[54 + 1919 * 3], 240);
  EXPECT_EQ(b[b.size() - 1], 240);
}

TEST_F(OutputSnapshotBmp, ReadsRowsAtTheOutputStride) {
  DecodedPicture p = testing::MakePicture(32, 16, 70);
  testing::FillLumaRow(p, 15, 180);
  // Output rows take 96 bytes while the picture fills 64 of them. A writer that stepped by picture
  // width would take unwritten bytes for pixels.
  geometry_ = {48, 16};
  buffer_.assign(geometry_.RowStride() * 16, 0);
  ConvertPicture(buffer_, geometry_, p, {});
  ASSERT_TRUE(WriteSnapshotBmp(dir_ / "s.bmp", buffer_, geometry_, 32, 16));
  const std::vector<uint8_t> b = Read(dir_ / "s.bmp");
  ASSERT_EQ(b.size(), 54u + 32 * 16 * 3);
  EXPECT_EQ(b[54], 180);
  // The second row in the file is picture row 14.
  EXPECT_EQ(b[54 + 32 * 3], 70);
}

TEST_F(OutputSnapshotBmp, UnopenableFileIsReportedAndNothingIsWritten) {
  const fs::path missing = dir_ / "no such folder" / "snap.bmp";
  EXPECT_FALSE(Snapshot(testing::MakePicture(32, 16), missing));
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  // The target is an existing folder, which cannot be opened for writing.
  EXPECT_FALSE(Snapshot(testing::MakePicture(32, 16), dir_));
}

TEST_F(OutputSnapshotBmp, FailedWriteIsReported) {
  // Writes to this Linux device fail as if the disk were full, so opening succeeds and the error
  // appears during writing or closing.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  geometry_ = {720, 576};
  buffer_.assign(geometry_.RowStride() * 576, 128);
  EXPECT_FALSE(WriteSnapshotBmp("/dev/full", buffer_, geometry_, 720, 576));
}

TEST_F(OutputSnapshotBmp, BufferTooSmallForThePictureLeavesTheFileAlone) {
  const fs::path file = dir_ / "old.bmp";
  std::ofstream(file) << "keep";
  // Holds 100 of the 576 rows asked for below.
  const std::vector<uint8_t> small(720 * 2 * 100, 128);
  EXPECT_FALSE(WriteSnapshotBmp(file, small, OutputGeometry{720, 576}, 720, 576));
  EXPECT_FALSE(WriteSnapshotBmp(file, small, OutputGeometry{720, 576}, 0, 0));
  // The buffer is large enough for 32 x 16, so here it is the zero output width that is refused.
  EXPECT_FALSE(WriteSnapshotBmp(file, small, OutputGeometry{0, 576}, 32, 16));
  // The old content survives because the arguments are checked before the file is opened and
  // truncated.
  EXPECT_EQ(Read(file), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
}

}  // namespace
}  // namespace kovalmo
