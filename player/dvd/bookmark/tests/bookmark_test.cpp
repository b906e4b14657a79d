/*
 * Exercises the bookmark record and its file: encoding, range checks, reading, replacing and the
 * default path. The file tests share a fixture that gives each a new temporary folder, a sample
 * record, and raw byte access for damaging a saved file. Together they pin two rules: a refused
 * read leaves the caller's record as it was, and a failed save leaves the old file as it was, with
 * nothing extra beside it.
 */
#include "player/dvd/bookmark/bookmark.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace solvanta::dvd {
namespace {

namespace fs = std::filesystem;

class BookmarkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dvdbookmark-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The "sub" folder is not created here, so a successful first save shows that the writer makes
    // missing parent folders.
    path_ = (dir_ / "sub" / "DVDBookMark.bmk").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  static DvdBookmark Sample() {
    DvdBookmark b;
    for (std::size_t i = 0; i < b.discId.size(); ++i) b.discId[i] = static_cast<uint8_t>(0xA0 + i);
    b.title = 2;
    // 300 needs more than one byte; cut to eight bits it would come back as 44.
    b.programChain = 300;
    b.program = 3;
    // This is 450123 ticks, not a whole second, so rounding to seconds would break the round trip.
    b.time90k = int64_t{5} * 90000 + 123;
    b.audioStream = 1;
    // 31 is the highest subpicture stream accepted; 32 is among the refused values below.
    b.subpictureStream = 31;
    b.subpicturesShown = true;
    b.angle = 2;
    return b;
  }

  // A file that cannot be opened gives an empty vector, not an error.
  std::vector<uint8_t> FileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteBytes(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(BookmarkFile, RoundTripAndLastSaveWins) {
  DvdBookmark first = Sample();
  first.audioStream = -1;
  first.subpictureStream = -1;
  first.subpicturesShown = false;
  ASSERT_TRUE(WriteBookmarkFile(path_, first));
  const DvdBookmark second = Sample();
  ASSERT_TRUE(WriteBookmarkFile(path_, second));

  DvdBookmark read;
  ASSERT_TRUE(ReadBookmarkFile(path_, second.discId, &read));
  EXPECT_EQ(read, second);
  EXPECT_EQ(FileBytes().size(), kBookmarkFileSize);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()), fs::directory_iterator{}), 1);
}

TEST_F(BookmarkFile, AnotherDiscsBookmarkIsRefused) {
  ASSERT_TRUE(WriteBookmarkFile(path_, Sample()));
  DiscId other = Sample().discId;
  // One flipped bit in byte 15 is enough to make it another disc, so a comparison of only the
  // first bytes would be caught.
  other[15] ^= 1;
  DvdBookmark read;
  // 77 marks the record, to show that a refused read does not write to it.
  read.title = 77;
  EXPECT_FALSE(ReadBookmarkFile(path_, other, &read));
  EXPECT_EQ(read.title, 77);
}

TEST_F(BookmarkFile, MissingFileOrFolderIsRefused) {
  DvdBookmark read;
  EXPECT_FALSE(ReadBookmarkFile(path_, Sample().discId, &read));
  // This makes a folder at the file's own path, which may open for reading yet cannot be read as a
  // file.
  fs::create_directories(path_);
  EXPECT_FALSE(ReadBookmarkFile(path_, Sample().discId, &read));
}

TEST_F(BookmarkFile, FifoAtThePathDoesNotHang) {
  fs::create_directories(fs::path(path_).parent_path());
  // A plain blocking open of a FIFO for reading waits until a writer appears, and none ever does
  // here, so a regression would show as a hang.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  DvdBookmark read;
  EXPECT_FALSE(ReadBookmarkFile(path_, Sample().discId, &read));
}

TEST_F(BookmarkFile, EveryDamagedByteIsRefused) {
  ASSERT_TRUE(WriteBookmarkFile(path_, Sample()));
  const std::vector<uint8_t> good = FileBytes();
  DvdBookmark read;
  // Each round flips the lowest or the highest bit of one byte in a new copy of the good file, so
  // damage never adds up.
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (const int flip : {0x01, 0x80}) {
      std::vector<uint8_t> bad = good;
      bad[at] = static_cast<uint8_t>(bad[at] ^ flip);
      WriteBytes(bad);
      EXPECT_FALSE(ReadBookmarkFile(path_, Sample().discId, &read)) << "byte " << at;
    }
  }
  for (const std::size_t size : {std::size_t{0}, std::size_t{12}, kBookmarkFileSize - 1}) {
    WriteBytes(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size)));
    EXPECT_FALSE(ReadBookmarkFile(path_, Sample().discId, &read)) << "cut to " << size;
  }
  // One extra zero byte leaves the record itself intact, so this shows that the file's length must
  // match exactly.
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  WriteBytes(longer);
  EXPECT_FALSE(ReadBookmarkFile(path_, Sample().discId, &read));
}

// Encoding does not check ranges, so these records carry a matching checksum and decoding has to
// check the fields itself.
TEST(BookmarkRecord, OutOfRangeFieldsAreRefusedEvenWithAGoodChecksum) {
  struct Case {
    const char* what;
    void (*change)(DvdBookmark&);
  };
  // Each case changes one field to a value just outside its range. A day is 7776000000 ticks,
  // which does not fit in 32 bits, hence the 64-bit arithmetic.
  const Case cases[] = {
      {"title 0", [](DvdBookmark& b) { b.title = 0; }},
      {"title 100", [](DvdBookmark& b) { b.title = 100; }},
      {"program chain 0", [](DvdBookmark& b) { b.programChain = 0; }},
      {"program 0", [](DvdBookmark& b) { b.program = 0; }},
      {"program 100", [](DvdBookmark& b) { b.program = 100; }},
      {"negative time", [](DvdBookmark& b) { b.time90k = -1; }},
      {"a day", [](DvdBookmark& b) { b.time90k = int64_t{24} * 3600 * 90000; }},
      {"audio 8", [](DvdBookmark& b) { b.audioStream = 8; }},
      {"audio -2", [](DvdBookmark& b) { b.audioStream = -2; }},
      {"subpicture 32", [](DvdBookmark& b) { b.subpictureStream = 32; }},
      {"angle 0", [](DvdBookmark& b) { b.angle = 0; }},
      {"angle 10", [](DvdBookmark& b) { b.angle = 10; }},
  };
  DvdBookmark good;
  good.title = 3;
  for (const Case& c : cases) {
    DvdBookmark bad = good;
    c.change(bad);
    EXPECT_FALSE(IsValidBookmark(bad)) << c.what;
    // Written as they stand (with a right checksum), they are still refused.
    DvdBookmark read = good;
    // The output starts equal to the good record, so the comparison after it reveals even a
    // partial write.
    EXPECT_FALSE(DecodeBookmark(EncodeBookmark(bad), &read)) << c.what;
    EXPECT_EQ(read, good) << c.what;
    EXPECT_FALSE(WriteBookmarkFile("/nonexistent-dir/never-written.bmk", bad)) << c.what;
  }
  // A future version is refused, though its checksum is right.
  std::vector<uint8_t> bytes = EncodeBookmark(good);
  DvdBookmark read;
  ASSERT_TRUE(DecodeBookmark(bytes, &read));
  bytes[8] = 2;
  EXPECT_FALSE(DecodeBookmark(bytes, &read));
}

TEST_F(BookmarkFile, FailedSaveKeepsTheOldBookmark) {
  ASSERT_TRUE(WriteBookmarkFile(path_, Sample()));
  const std::vector<uint8_t> before = FileBytes();

  // Files may grow to 10 bytes only: the write of the new record fails.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. With SIGXFSZ
  // ignored, a write past the limit returns an error instead of ending the process.
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  DvdBookmark changed = Sample();
  changed.title = 9;
  const bool saved_ok = WriteBookmarkFile(path_, changed);
  // The limit is put back before any expectation on the save, since a failure report may itself
  // have to write to a file.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(FileBytes(), before);
  DvdBookmark read;
  ASSERT_TRUE(ReadBookmarkFile(path_, Sample().discId, &read));
  EXPECT_EQ(read.title, 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()), fs::directory_iterator{}), 1);
}

TEST(BookmarkPath, PerUserDataFolder) {
  // The value is copied because the pointer from getenv may no longer hold it once setenv has
  // changed HOME.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  // XDG_DATA_HOME takes precedence; once it is unset, the path falls back to .local/share under
  // HOME.
  EXPECT_EQ(DefaultBookmarkPath(), "/data/home/Kestrelvan/Solvanta/DVDBookMark.bmk");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(DefaultBookmarkPath(), "/home/someone/.local/share/Kestrelvan/Solvanta/DVDBookMark.bmk");
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace solvanta::dvd
