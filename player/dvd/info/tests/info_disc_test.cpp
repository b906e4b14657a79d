// The information views over the IFOs of a disc authored at test time: the
// authored languages and formats must come out of libdvdread's records.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/dvd/info/disc_info.h"
#include "player/dvd/info/disc_text.h"
#include "player/dvd/info/ifo_attributes.h"
#include "player/dvd/info/info_views.h"
#include "player/dvd/navigator.h"

namespace solvanta::dvd {
namespace {

// Shared by the tests below and only read; the parental fixture patches a temporary copy instead.
const std::string kDisc = std::string(SOLVANTA_TEST_DVDS_DIR) + "/menus";

// Gives each test its own reader and the IFO of title set 1. Number 0 would open the video
// manager, which has no vtsi_mat.
class AuthoredDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here skips the test body, but TearDown still runs, which is why the
    // handles start as null and are tested before closing.
    dvd_ = DVDOpen(kDisc.c_str());
    ASSERT_NE(dvd_, nullptr) << kDisc;
    vts_ = ifoOpen(dvd_, 1);
    ASSERT_NE(vts_, nullptr);
    ASSERT_NE(vts_->vtsi_mat, nullptr);
  }
  void TearDown() override {
    // The IFO handle was opened through the reader, so it is closed first.
    if (vts_) ifoClose(vts_);
    if (dvd_) DVDClose(dvd_);
  }
  dvd_reader_t* dvd_ = nullptr;
  ifo_handle_t* vts_ = nullptr;
};

TEST_F(AuthoredDisc, AudioStreamsShowTheirFormatsAndLanguages) {
  const vtsi_mat_t& mat = *vts_->vtsi_mat;
  // Checked with ASSERT because the lines below index the first two entries.
  ASSERT_EQ(mat.nr_of_vts_audio_streams, 2);
  const std::string ac3 = AudioAttributesMessage(AudioAttributesFrom(mat.vts_audio_attr[0]), nullptr).text;
  // The newline in the search string makes the match exact up to the end of the line.
  EXPECT_NE(ac3.find("Audio Format = DVD_AudioFormat_AC3\n"), std::string::npos) << ac3;
  EXPECT_NE(ac3.find("Language Code LCID = 1033\n"), std::string::npos) << ac3;
  EXPECT_NE(ac3.find("Sampling Frequency = 48000\n"), std::string::npos) << ac3;
  const std::string mpeg = AudioAttributesMessage(AudioAttributesFrom(mat.vts_audio_attr[1]), nullptr).text;
  // No newline here, so the name with the range control suffix is accepted as well.
  EXPECT_NE(mpeg.find("Audio Format = DVD_AudioFormat_MPEG1"), std::string::npos) << mpeg;
  EXPECT_NE(mpeg.find("Language Code LCID = 1036\n"), std::string::npos) << mpeg;
}

TEST_F(AuthoredDisc, SubpictureStreamsShowTheirLanguages) {
  const vtsi_mat_t& mat = *vts_->vtsi_mat;
  ASSERT_EQ(mat.nr_of_vts_subp_streams, 2);
  // Goes through both steps, record conversion and text building, so a fault in either one shows
  // up here.
  const std::string en = SubpictureAttributesMessage(SubpictureAttributesFrom(mat.vts_subp_attr[0])).text;
  EXPECT_NE(en.find("Subpicture Type = DVD_SPType_Language\n"), std::string::npos) << en;
  EXPECT_NE(en.find("Language Code = English\n"), std::string::npos) << en;
  const std::string de = SubpictureAttributesMessage(SubpictureAttributesFrom(mat.vts_subp_attr[1])).text;
  EXPECT_NE(de.find("Language Code = German\n"), std::string::npos) << de;
}

TEST_F(AuthoredDisc, VideoIsPalMpeg2FourByThree) {
  const VideoAttributes v = VideoAttributesFrom(vts_->vtsi_mat->vts_video_attr);
  EXPECT_EQ(v.compression, 2);
  EXPECT_EQ(v.frameRate, 50);
  EXPECT_EQ(v.frameHeight, 625);
  EXPECT_EQ(v.aspectX, 4);
  EXPECT_EQ(v.aspectY, 3);
  EXPECT_EQ(v.sourceResolutionX, 720);
  EXPECT_EQ(v.sourceResolutionY, 576);
}

TEST(AuthoredDiscText, DiscWithoutTextDataSaysSo) {
  std::ifstream in(kDisc + "/VIDEO_TS/VIDEO_TS.IFO", std::ios::binary);
  ASSERT_TRUE(in);
  // The stream buffer iterators copy raw bytes; formatted reading would skip whitespace values.
  const std::vector<uint8_t> ifo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(TextInfoMessage(ParseDiscText(ifo)),
            (InfoMessage{"There is no text on this disc", "No Text Present"}));
}

}  // namespace
}  // namespace solvanta::dvd

namespace solvanta::dvd {
namespace {

TEST(DiscInfoOfAuthoredDisc, StreamsWherePlaybackIsAndAStableId) {
  const auto info = OpenDiscInfo(kDisc + "/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->Id(), (std::array<uint8_t, 16>{}));
  // Opening the disc folder must give the same id as opening the IFO file inside it.
  EXPECT_EQ(OpenDiscInfo(kDisc)->Id(), info->Id());
  EXPECT_NE(OpenDiscInfo(std::string(SOLVANTA_TEST_DVDS_DIR) + "/plain")->Id(), info->Id());

  PlaybackPosition inTitle;
  inTitle.domain = Domain::Title;
  inTitle.title = 1;
  // Stream numbers start at 0, so 1 is the second stream. The title set has two, so asking for 2
  // further down gives no value.
  const auto french = info->Audio(inTitle, 1);
  ASSERT_TRUE(french.has_value());
  // MPEG-1 audio, with or without dynamic range control data.
  EXPECT_TRUE(french->format == 1 || french->format == 2) << french->format;
  EXPECT_EQ(french->languageLcid, 1036);
  EXPECT_FALSE(info->Audio(inTitle, 2).has_value());
  // Stream 0 exists, but it has no karaoke data to return.
  EXPECT_FALSE(info->Karaoke(inTitle, 0).has_value());
  const auto german = info->Subpicture(inTitle, 1);
  ASSERT_TRUE(german.has_value());
  EXPECT_EQ(german->languageName, "German");
  EXPECT_FALSE(info->Subpicture(inTitle, 2).has_value());
  ASSERT_TRUE(info->Video(inTitle).has_value());
  EXPECT_EQ(info->Video(inTitle)->frameHeight, 625);

  int pgcn = 0, pgn = 0;
  // Chapter 2 of title 1 is expected at 1 and 2 in the two outputs. Chapter 4 and title 3 have no
  // start, and the call reports that through its return value.
  ASSERT_TRUE(info->ChapterStart(1, 2, &pgcn, &pgn));
  EXPECT_EQ(pgcn, 1);
  EXPECT_EQ(pgn, 2);
  EXPECT_FALSE(info->ChapterStart(1, 4, &pgcn, &pgn));
  EXPECT_FALSE(info->ChapterStart(3, 1, &pgcn, &pgn));

  // The video manager's menu has its own (here: no) audio.
  PlaybackPosition inMenu;
  inMenu.domain = Domain::VideoManagerMenu;
  EXPECT_TRUE(info->Video(inMenu).has_value());
  EXPECT_TRUE(info->Text().languages.empty());
}

TEST(DiscInfoOfAuthoredDisc, UnreadableFoldersGiveNoInfo) {
  EXPECT_EQ(OpenDiscInfo("/nonexistent/VIDEO_TS.IFO"), nullptr);
  // This folder exists but holds discs in subfolders rather than being one, so it must be refused
  // like a missing path.
  EXPECT_EQ(OpenDiscInfo(SOLVANTA_TEST_DVDS_DIR), nullptr);
}

}  // namespace
}  // namespace solvanta::dvd

namespace solvanta::dvd {
namespace {

namespace fs = std::filesystem;

// Packs the first letter in the high byte: "DE" is 0x4445.
constexpr uint16_t Country(const char (&code)[3]) {
  return static_cast<uint16_t>(code[0] << 8 | code[1]);
}

// Writes the low bytes of value, high byte first: two bytes use shifts of 8 and 0. The target
// range must already exist in the vector.
void PutBe(std::vector<uint8_t>& b, std::size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// A copy of the authored disc whose title 1 carries parental id 0x0002 and
// whose video manager gains a parental table (one title set) as the format
// lays it out, level 8 first: for "DE" the id is allowed from level 5 up,
// for "US" at every level.
class ParentalDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dvdparental-XXXXXX").string();
    // mkdtemp creates the directory and replaces the trailing X characters in place, so it needs
    // the writable buffer of the string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::copy(kDisc, dir_, fs::copy_options::recursive);
    const fs::path ifoPath = dir_ / "VIDEO_TS" / "VIDEO_TS.IFO";
    std::ifstream in(ifoPath, std::ios::binary);
    std::vector<uint8_t> ifo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    // The table is appended at the end and addressed by sector, so the file must end on a sector
    // boundary.
    ASSERT_EQ(ifo.size() % 2048, 0u);
    // Sectors count from 0, so the old length in sectors is the number of the one added: a file of
    // 6 sectors gets its table in sector 6.
    const auto sector = static_cast<uint32_t>(ifo.size() / 2048);
    std::vector<uint8_t> table(2048);
    // Masks follow the 8-byte header and two 8-byte country entries, so they begin at offset 24.
    constexpr uint32_t kMasksAt = 8 + 2 * 8;
    constexpr uint32_t kRowBytes = 2 * 2;  // video manager + one title set
    PutBe(table, 0, 2, 2);                 // countries
    PutBe(table, 2, 1, 2);                 // title sets
    // Offset of the last table byte: 24 + 2 * 8 * 4 - 1 = 87.
    PutBe(table, 4, kMasksAt + 2 * 8 * kRowBytes - 1, 4);
    PutBe(table, 8, Country("DE"), 2);
    PutBe(table, 12, kMasksAt, 2);
    PutBe(table, 16, Country("US"), 2);
    // The second country's block follows the eight rows of the first, at 24 + 32 = 56.
    PutBe(table, 20, kMasksAt + 8 * kRowBytes, 2);
    for (int level = 8; level >= 1; --level) {
      // Level 8 is row 0, level 5 starts 12 bytes in and level 1 starts 28 bytes in.
      const uint32_t row = static_cast<uint32_t>(8 - level) * kRowBytes;
      // The extra 2 skips the video manager's mask and writes the one of title set 1. Title 1
      // carries 0x0002, so mask 0x0002 shares a bit with it and 0x0001 does not.
      PutBe(table, kMasksAt + row + 2, level >= 5 ? 0x0002 : 0x0001, 2);
      PutBe(table, kMasksAt + 8 * kRowBytes + row + 2, 0xFFFF, 2);
    }
    ifo.insert(ifo.end(), table.begin(), table.end());
    // The file grew by one sector, so its recorded last sector has to move to the new one.
    PutBe(ifo, 0x1C, sector, 4);  // last sector of the IFO
    PutBe(ifo, 0xCC, sector, 4);  // parental table
    // The sector number of the title table is stored high byte first at 0xC4 and is turned into a
    // byte offset.
    const std::size_t titles = std::size_t{2048} * (ifo[0xC4] << 24 | ifo[0xC5] << 16 | ifo[0xC6] << 8 | ifo[0xC7]);
    // Skips the 8-byte header of the title table; the parental id sits 4 bytes into the first
    // title's entry.
    PutBe(ifo, titles + 8 + 4, 0x0002, 2);  // title 1's parental id
    // The stream is closed when SetUp returns, so the whole file is written before a test opens
    // the disc.
    std::ofstream out(ifoPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ifo.data()), static_cast<std::streamsize>(ifo.size()));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ParentalDisc, TitleWithParentalIdsPlaysOnlyAtTheLevelsItsCountryAllows) {
  const auto info = OpenDiscInfo(dir_.string());
  ASSERT_NE(info, nullptr);
  // Confirms that the patch was read back; otherwise the allowed cases could pass for the wrong
  // reason.
  ASSERT_EQ(info->TitleParentalId(1), 0x0002);
  struct Case {
    int title, level;
    uint16_t country;
    bool allowed;
  };
  // For "DE" the step lies between 4 and 5, so both sides are tested. Level 0 is allowed even
  // there, although level 1 is not.
  const Case cases[] = {
      {1, 4, Country("DE"), false}, {1, 5, Country("DE"), true},  {1, 8, Country("DE"), true},
      {1, 1, Country("DE"), false}, {1, 1, Country("US"), true},  {1, 0, Country("DE"), true},
      // A country the disc has no table for uses its first table.
      {1, 4, Country("FR"), false}, {1, 6, Country("FR"), true},
      // Title 2 carries no parental ids.
      {2, 1, Country("DE"), true},
  };
  for (const Case& c : cases) {
    // std::hex comes last so that only the country code is printed in hexadecimal.
    EXPECT_EQ(TitleAllowedAtLevel(*info, c.title, c.level, c.country), c.allowed)
        << "title " << c.title << " level " << c.level << " country " << std::hex << c.country;
  }
  // The unpatched disc has no table: nothing is restricted.
  const auto plain = OpenDiscInfo(kDisc);
  EXPECT_FALSE(plain->ParentalMask(1, 1, Country("DE")).has_value());
}

}  // namespace
}  // namespace solvanta::dvd
