/*
 * Builds small attribute structs by hand and checks the caption and text that the message
 * functions make from them. Most expectations compare the whole message, so line order, blank
 * lines and trailing spaces are all part of what is pinned down. The audio tests start from one
 * shared stream and change only the fields they are about; the karaoke ones look at just the end
 * of the text or search it for a phrase.
 */
#include "player/dvd/info/info_views.h"

#include <gtest/gtest.h>

namespace solvanta::dvd {
namespace {

TEST(TextInfoView, NoTextUnreadableAndLines) {
  EXPECT_EQ(TextInfoMessage({}), (InfoMessage{"There is no text on this disc", "No Text Present"}));

  DiscText broken;
  // One language is present, so this is not the "no text" case: the cleared readable flag alone
  // turns the result into the error message with its own caption.
  broken.languages.push_back({.languageCode = 0x656E, .charSet = 1, .readable = false, .strings = {}});
  EXPECT_EQ(TextInfoMessage(broken),
            (InfoMessage{"There was an error getting the number of Strings", "Error!"}));

  DiscText text;
  // The space after the kind name stays even when no text follows, as for 0x01. Kind 0x12 prints
  // its name but drops its text, while 0x77, which has no name, prints "Unknown" and keeps its
  // text.
  text.languages.push_back(
      {.languageCode = 0x656E, .charSet = 1, .readable = true,
       .strings = {{0x01, ""}, {0x30, "Movie"}, {0x12, "ignored"}, {0x77, "odd kind"}}});
  EXPECT_EQ(TextInfoMessage(text),
            (InfoMessage{"Struct_Volume \nGeneral_name Movie\nStream_Angle \nUnknown odd kind\n",
                         "Dvd Text Info"}));
}

// Returned by value, so each test can alter its own copy. Application mode 0 keeps the karaoke
// section out until a test changes it.
AudioAttributes Dts6() {
  return {.applicationMode = 0, .format = 6, .multichannelExtension = false, .channels = 6,
          .frequency = 48000, .quantization = 0, .languageLcid = 1033, .languageExtension = 2};
}

TEST(AudioView, PlainStream) {
  const InfoMessage m = AudioAttributesMessage(Dts6(), nullptr);
  EXPECT_EQ(m.caption, "Audio Attributes");
  EXPECT_EQ(m.text,
            "Audio Attributes :\n\n"
            "Audio Application Mode =DVD_AudioMode_None\n"
            "Audio Format = DVD_AudioFormat_DTS\n"
            "Multichannel Extension = false\n"
            "Number of Audio Channels = 6\n"
            "Sampling Frequency = 48000\n"
            "Sampling Quantization = 0\n"
            "Language Code LCID = 1033\n"
            "Language Code Extension = DVD_AUD_EXT_VisuallyImpaired\n");
}

TEST(AudioView, KaraokeSectionAndChannelContents) {
  AudioAttributes audio = Dts6();
  // Mode 1 is karaoke, which lets the section appear. Three channels limit the list to channels 0
  // to 2.
  audio.applicationMode = 1;
  audio.channels = 3;
  KaraokeAttributes k{.version = 1, .masterOfCeremoniesInGuideVocal1 = true, .duet = false,
                      .channelAssignment = 3, .contentsAvailable = true, .channelContents = {}};
  k.channelContents[1] = 0x80;
  // Two bits in one entry give two names, lowest bit first: 0x01 is GuideVocal1 and 0x40 is
  // SoundEffectA. Channel 0 stays zero, so its line ends right after the colon.
  k.channelContents[2] = 0x01 | 0x40;
  const std::string text = AudioAttributesMessage(audio, &k).text;
  const std::string tail =
      "Language Code Extension = DVD_AUD_EXT_VisuallyImpaired\n"
      "\nKaraoke Attributes :\n\n"
      "Version = 1\n"
      "MasterOfCeremoniesInGuideVocal1 = true\n"
      "Duet = false\n"
      "ChannelAssignment = DVD_Assignment_LRM\n"
      "\nChannel contents:\n\n"
      "Channel 0:\n"
      "Channel 1: SoundEffectB\n"
      "Channel 2: GuideVocal1 SoundEffectA\n";
  // This has to be an ASSERT: with a shorter text the unsigned subtraction below would wrap round
  // and substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  // The channel bits set above are still there, so the flag alone removes the list and its
  // heading, leaving the assignment line as the last one.
  k.contentsAvailable = false;
  const std::string without = AudioAttributesMessage(audio, &k).text;
  EXPECT_EQ(without.find("Channel contents:"), std::string::npos);
  EXPECT_TRUE(without.ends_with("ChannelAssignment = DVD_Assignment_LRM\n"));

  // Karaoke data is shown only for a karaoke stream.
  audio.applicationMode = 2;
  EXPECT_EQ(AudioAttributesMessage(audio, &k).text.find("Karaoke"), std::string::npos);
}

TEST(AudioView, ChannelListStopsAtTheContentsTable) {
  AudioAttributes audio = Dts6();
  audio.applicationMode = 1;
  // The stream claims 40 channels, but the list must end with channel 7, the last entry of the
  // contents table, instead of reading past it.
  audio.channels = 40;
  KaraokeAttributes k;
  k.channelContents.fill(0x02);
  const std::string text = AudioAttributesMessage(audio, &k).text;
  EXPECT_NE(text.find("Channel 7: GuideVocal2\n"), std::string::npos);
  EXPECT_EQ(text.find("Channel 8:"), std::string::npos);
}

TEST(VideoView, AllLines) {
  // Paired flags get opposite values, and the two sizes differ, so fields printed under each
  // other's labels would fail the comparison.
  const VideoAttributes v{.panScanPermitted = true, .letterboxPermitted = false, .aspectX = 16,
                          .aspectY = 9, .frameRate = 50, .frameHeight = 625, .compression = 2,
                          .line21Field1 = true, .line21Field2 = false, .sourceResolutionX = 720,
                          .sourceResolutionY = 576, .sourceLetterboxed = false, .filmMode = true};
  EXPECT_EQ(VideoAttributesMessage(v),
            (InfoMessage{"Video Attributes:\n\n"
                         "Pan-Scan permitted: true\n"
                         "Letterbox permitted: false\n"
                         "Aspect: 16 x 9\n"
                         "Frame Rate: 50\n"
                         "Frame Height: 625\n"
                         "Compression Mode: DVD_VideoCompression_MPEG2\n"
                         "Line21 Field 1: true\n"
                         "Line21 Field 2: false\n"
                         "Source Resolution: 720 x 576\n"
                         "Is Source Letterboxed? false\n"
                         "Is Film Mode? true\n",
                         "Video Attributes"}));
}

TEST(SubpictureView, NamedAndUnnamedLanguages) {
  // The language line shows the name, not the LCID 1036. Extension 4 has no name and so falls back
  // to UNKNOWN.
  SubpictureAttributes s{.type = 1, .coding = 0, .languageLcid = 1036, .languageName = "French",
                         .languageExtension = 4};
  EXPECT_EQ(SubpictureAttributesMessage(s),
            (InfoMessage{"SubPicture Attributes:\n\n"
                         "Subpicture Type = DVD_SPType_Language\n"
                         "Subpicture Coding Mode = DVD_SPCoding_RunLength\n"
                         "Language Code = French\n"
                         "Language Code Extension = UNKNOWN\n",
                         "SubPicture Attributes"}));
  s.languageName.clear();
  // An empty name replaces the whole language line. The leading newline in the searched text
  // proves that no "Language Code = " label comes before the failure message, and the end proves
  // that the extension line still follows.
  EXPECT_NE(SubpictureAttributesMessage(s).text.find("\nGetLocaleInfo Failed !!!\nLanguage Code Extension"),
            std::string::npos);
}

}  // namespace
}  // namespace solvanta::dvd
