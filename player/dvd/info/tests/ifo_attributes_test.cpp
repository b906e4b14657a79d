/*
 * Converts hand-filled libdvdread attribute records and compares the result with the numbers and
 * names the information views print. Records start zeroed and a test sets only the fields that
 * matter to it, so an unset field means 0 and not unknown. Karaoke data comes from two records
 * together: the audio attributes and the multichannel extension.
 */
#include "player/dvd/info/ifo_attributes.h"

#include <gtest/gtest.h>

namespace solvanta::dvd {
namespace {

// The array reference accepts only two-letter literals at compile time. The first letter goes in
// the high byte, so "fr" is 0x6672.
constexpr uint16_t Iso(const char (&s)[3]) { return static_cast<uint16_t>(s[0] << 8 | s[1]); }

TEST(IfoAttributes, AudioFormatsAndLanguage) {
  // The format numbers stored in the IFO differ from those of the view. Quantization also depends
  // on the format: for MPEG it selects the variant with range control (3 with 1 gives 4), for LPCM
  // it gives the sample size (2 gives 24 bits).
  struct Case {
    unsigned ifoFormat, quantization;
    int format, bits;
  };
  const Case cases[] = {
      {0, 0, 0, 0},   // AC-3
      {2, 0, 1, 0},   // MPEG-1
      {2, 1, 2, 0},   // MPEG-1 with dynamic range control
      {3, 1, 4, 0},   // MPEG-2 extension with dynamic range control
      {4, 2, 5, 24},  // LPCM 24 bit
      {6, 0, 6, 0},   // DTS
      {5, 0, 8, 0},   // reserved
  };
  for (const Case& c : cases) {
    audio_attr_t attr{};
    // The masks match the widths of the bit-fields, three bits and two bits.
    attr.audio_format = c.ifoFormat & 7;
    attr.quantization = c.quantization & 3;
    // The record stores one less than the channel count, so 5 is expected back as 6.
    attr.channels = 5;
    attr.lang_type = 1;
    attr.lang_code = Iso("fr");
    const AudioAttributes a = AudioAttributesFrom(attr);
    EXPECT_EQ(a.format, c.format) << c.ifoFormat;
    EXPECT_EQ(a.quantization, c.bits) << c.ifoFormat;
    EXPECT_EQ(a.channels, 6);
    EXPECT_EQ(a.languageLcid, 1036);
  }
  audio_attr_t unspecified{};
  unspecified.lang_code = Iso("fr");  // language type 0: the code means nothing
  EXPECT_EQ(AudioAttributesFrom(unspecified).languageLcid, 0);
}

TEST(IfoAttributes, KaraokeChannelContents) {
  audio_attr_t attr{};
  attr.application_mode = 1;
  attr.app_info.karaoke.channel_assignment = 5;
  attr.app_info.karaoke.mode = 1;
  // The digit in a field name is the channel index, so the ach3 flags land in entry 3.
  multichannel_ext_t ext{};
  ext.ach2_gv1e = 1;
  ext.ach3_se2e = 1;
  ext.ach3_gmAe = 1;
  ext.ach4_seBe = 1;
  const KaraokeAttributes k = KaraokeAttributesFrom(attr, ext);
  EXPECT_EQ(k.channelAssignment, 5);
  EXPECT_TRUE(k.duet);
  EXPECT_EQ(k.channelContents[2], 0x01);
  // Two flags on one channel are combined into a single word, 0x50.
  EXPECT_EQ(k.channelContents[3], 0x10 | 0x40);
  EXPECT_EQ(k.channelContents[4], 0x80);
  EXPECT_EQ(k.channelContents[0], 0);
}

TEST(IfoAttributes, VideoStandardsAndSizes) {
  video_attr_t pal{};
  pal.mpeg_version = 1;
  pal.video_format = 1;
  pal.display_aspect_ratio = 3;
  // The value 2 leaves letterbox allowed and pan-scan not; 3, used below, forbids both.
  pal.permitted_df = 2;
  pal.picture_size = 0;
  const VideoAttributes p = VideoAttributesFrom(pal);
  EXPECT_EQ(p.compression, 2);
  EXPECT_EQ(p.frameRate, 50);
  EXPECT_EQ(p.frameHeight, 625);
  EXPECT_EQ(p.aspectX, 16);
  EXPECT_EQ(p.aspectY, 9);
  EXPECT_FALSE(p.panScanPermitted);
  EXPECT_TRUE(p.letterboxPermitted);
  EXPECT_EQ(p.sourceResolutionX, 720);
  EXPECT_EQ(p.sourceResolutionY, 576);

  // The zero video format selects 60 fields, and the same size code space then gives 240 lines for
  // code 3 instead of a 625-line height.
  video_attr_t ntsc{};
  ntsc.picture_size = 3;
  ntsc.permitted_df = 3;
  const VideoAttributes n = VideoAttributesFrom(ntsc);
  EXPECT_EQ(n.compression, 1);
  EXPECT_EQ(n.frameRate, 60);
  EXPECT_EQ(n.sourceResolutionX, 352);
  EXPECT_EQ(n.sourceResolutionY, 240);
  EXPECT_FALSE(n.panScanPermitted);
  EXPECT_FALSE(n.letterboxPermitted);
}

TEST(IfoAttributes, SubpictureLanguageNames) {
  subp_attr_t attr{};
  attr.type = 1;
  // Upper case on purpose: the code must resolve to English regardless of letter case.
  attr.lang_code = Iso("EN");
  attr.code_extension = 9;
  const SubpictureAttributes s = SubpictureAttributesFrom(attr);
  EXPECT_EQ(s.languageLcid, 1033);
  EXPECT_EQ(s.languageName, "English");
  EXPECT_EQ(s.languageExtension, 9);

  // A code without a known language leaves the name empty, the case SubpictureAttributesMessage
  // tests for.
  attr.lang_code = Iso("xx");
  EXPECT_TRUE(SubpictureAttributesFrom(attr).languageName.empty());
}

}  // namespace
}  // namespace solvanta::dvd
