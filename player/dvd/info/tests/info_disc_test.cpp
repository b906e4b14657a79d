// The information views over the IFOs of a disc authored at test time: the
// authored languages and formats must come out of libdvdread's records.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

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

const std::string kDisc = std::string(SOLVANTA_TEST_DVDS_DIR) + "/menus";

class AuthoredDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    dvd_ = DVDOpen(kDisc.c_str());
    ASSERT_NE(dvd_, nullptr) << kDisc;
    vts_ = ifoOpen(dvd_, 1);
    ASSERT_NE(vts_, nullptr);
    ASSERT_NE(vts_->vtsi_mat, nullptr);
  }
  void TearDown() override {
    if (vts_) ifoClose(vts_);
    if (dvd_) DVDClose(dvd_);
  }
  dvd_reader_t* dvd_ = nullptr;
  ifo_handle_t* vts_ = nullptr;
};

TEST_F(AuthoredDisc, AudioStreamsShowTheirFormatsAndLanguages) {
  const vtsi_mat_t& mat = *vts_->vtsi_mat;
  ASSERT_EQ(mat.nr_of_vts_audio_streams, 2);
  const std::string ac3 = AudioAttributesMessage(AudioAttributesFrom(mat.vts_audio_attr[0]), nullptr).text;
  EXPECT_NE(ac3.find("Audio Format = DVD_AudioFormat_AC3\n"), std::string::npos) << ac3;
  EXPECT_NE(ac3.find("Language Code LCID = 1033\n"), std::string::npos) << ac3;
  EXPECT_NE(ac3.find("Sampling Frequency = 48000\n"), std::string::npos) << ac3;
  const std::string mpeg = AudioAttributesMessage(AudioAttributesFrom(mat.vts_audio_attr[1]), nullptr).text;
  EXPECT_NE(mpeg.find("Audio Format = DVD_AudioFormat_MPEG1"), std::string::npos) << mpeg;
  EXPECT_NE(mpeg.find("Language Code LCID = 1036\n"), std::string::npos) << mpeg;
}

TEST_F(AuthoredDisc, SubpictureStreamsShowTheirLanguages) {
  const vtsi_mat_t& mat = *vts_->vtsi_mat;
  ASSERT_EQ(mat.nr_of_vts_subp_streams, 2);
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
  EXPECT_EQ(OpenDiscInfo(kDisc)->Id(), info->Id());
  EXPECT_NE(OpenDiscInfo(std::string(SOLVANTA_TEST_DVDS_DIR) + "/plain")->Id(), info->Id());

  PlaybackPosition inTitle;
  inTitle.domain = Domain::Title;
  inTitle.title = 1;
  const auto french = info->Audio(inTitle, 1);
  ASSERT_TRUE(french.has_value());
  // MPEG-1 audio, with or without dynamic range control data.
  EXPECT_TRUE(french->format == 1 || french->format == 2) << french->format;
  EXPECT_EQ(french->languageLcid, 1036);
  EXPECT_FALSE(info->Audio(inTitle, 2).has_value());
  EXPECT_FALSE(info->Karaoke(inTitle, 0).has_value());
  const auto german = info->Subpicture(inTitle, 1);
  ASSERT_TRUE(german.has_value());
  EXPECT_EQ(german->languageName, "German");
  EXPECT_FALSE(info->Subpicture(inTitle, 2).has_value());
  ASSERT_TRUE(info->Video(inTitle).has_value());
  EXPECT_EQ(info->Video(inTitle)->frameHeight, 625);

  // The video manager's menu has its own (here: no) audio.
  PlaybackPosition inMenu;
  inMenu.domain = Domain::VideoManagerMenu;
  EXPECT_TRUE(info->Video(inMenu).has_value());
  EXPECT_TRUE(info->Text().languages.empty());
}

TEST(DiscInfoOfAuthoredDisc, UnreadableFoldersGiveNoInfo) {
  EXPECT_EQ(OpenDiscInfo("/nonexistent/VIDEO_TS.IFO"), nullptr);
  EXPECT_EQ(OpenDiscInfo(SOLVANTA_TEST_DVDS_DIR), nullptr);
}

}  // namespace
}  // namespace solvanta::dvd
