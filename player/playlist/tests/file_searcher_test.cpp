/*
 * Runs CFileSearcher over small real directory trees built in the system's temporary folder. SetUp
 * makes an empty root for the test, Touch fills it, and the results are compared as full path
 * strings; TearDown deletes the tree.
 */
#include "player/playlist/file_searcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace solvanta {
namespace {

namespace fs = std::filesystem;

class FileSearcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("file_searcher_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name, since stray files would
    // change the results.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Touch(const fs::path& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  std::string Root() const { return root_.string(); }
  fs::path root_;
};

TEST_F(FileSearcherTest, MediaModeWalksBreadthFirstAndMatchesByLastExtension) {
  Touch("deep/clip.AVI");
  Touch("SONG.MP3");
  Touch("notes.txt");
  // The last extension decides: this one ends in .txt and is skipped, while two.dots.mpg below is
  // found.
  Touch("archive.mp3.txt");
  Touch("two.dots.mpg");
  Touch("noextension");

  std::vector<std::string> found;
  CFileSearcher searcher(CFileSearcher::kMediaFiles);
  ASSERT_TRUE(searcher.Search(Root(), found));

  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.back(), Root() + "/deep/clip.AVI");  // subfolders come last
  // The two files in the root are looked up wherever they stand, because a directory listing has
  // no fixed order.
  EXPECT_NE(std::find(found.begin(), found.end(), Root() + "/SONG.MP3"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), Root() + "/two.dots.mpg"), found.end());
}

TEST_F(FileSearcherTest, SkinModeFindsOnlyIniFiles) {
  Touch("skin/classic1.ini");
  Touch("skin/main.png");
  Touch("other/small.INI");
  Touch("movie.mpg");

  std::vector<std::string> found;
  // The trailing slash must not show up doubled in the results. They are sorted next, so the order
  // of the two folders does not matter.
  ASSERT_TRUE(CFileSearcher(CFileSearcher::kSkinFiles).Search(Root() + "/", found));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{Root() + "/other/small.INI",
                                             Root() + "/skin/classic1.ini"}));
}

TEST_F(FileSearcherTest, MissingFolderAndPlainFileAreRefusedWithTheirMessages) {
  Touch("file.mp3");
  std::vector<std::string> found;
  CFileSearcher searcher;
  EXPECT_FALSE(searcher.Search(Root() + "/absent", found));
  EXPECT_EQ(searcher.LastError(), Root() + "/absent/ occurs error!");
  EXPECT_FALSE(searcher.Search(Root() + "/file.mp3", found));
  EXPECT_EQ(searcher.LastError(), Root() + "/file.mp3/ is not a right directory");
  EXPECT_TRUE(found.empty());
}

TEST_F(FileSearcherTest, SymbolicLinkLoopIsWalkedOnce) {
  Touch("a/song.mp3");
  // The link leads from a/ back to the root, so a walk without a record of visited folders would
  // report the song again under a/loop/a/.
  fs::create_directory_symlink(root_, root_ / "a" / "loop");
  std::vector<std::string> found;
  ASSERT_TRUE(CFileSearcher().Search(Root(), found));
  EXPECT_EQ(found, std::vector<std::string>{Root() + "/a/song.mp3"});
}

}  // namespace
}  // namespace solvanta
