/*
 * Translates the packed attribute fields of libdvdread's IFO structures into the plain records of
 * the information views. The four converters share no changing state: each builds a fresh record
 * from its arguments. Audio and subpicture attributes both pass their language code through
 * LcidFromIsoLanguage, and subpictures then look up a name for the result. Values outside the
 * known codes map to a fallback and do not cause a failure.
 */
#include "player/dvd/info/ifo_attributes.h"

#include <array>

#include "player/disc/language_names.h"
#include "player/dvd/info/name_tables.h"

namespace solvanta::dvd {
namespace {

// `iso` has room for two lowercase letters and the terminating zero; the lookup compares just the
// letters.
struct IsoLcid {
  char iso[3];
  int lcid;
};

// The languages DVDs commonly carry, each with its primary Windows identifier.
constexpr std::array<IsoLcid, 38> kIsoToLcid = {{
    {"ar", 1025}, {"bg", 1026}, {"ca", 1027}, {"cs", 1029}, {"da", 1030}, {"de", 1031},
    {"el", 1032}, {"en", 1033}, {"es", 1034}, {"fi", 1035}, {"fr", 1036}, {"he", 1037},
    {"hu", 1038}, {"is", 1039}, {"it", 1040}, {"ja", 1041}, {"ko", 1042}, {"nl", 1043},
    {"no", 1044}, {"pl", 1045}, {"pt", 2070}, {"ro", 1048}, {"ru", 1049}, {"hr", 1050},
    {"sk", 1051}, {"sq", 1052}, {"sv", 1053}, {"th", 1054}, {"tr", 1055}, {"id", 1057},
    {"uk", 1058}, {"sl", 1060}, {"et", 1061}, {"lv", 1062}, {"lt", 1063}, {"vi", 1066},
    {"hi", 1081}, {"zh", 2052},
}};

// IFO audio coding modes (3 bits).
constexpr int kIfoAc3 = 0, kIfoMpeg1 = 2, kIfoMpeg2Ext = 3, kIfoLpcm = 4, kIfoDts = 6, kIfoSdds = 7;

int FormatFrom(const audio_attr_t& attr) {
  // For MPEG audio the quantization field says whether dynamic range
  // control data is present.
  const bool drc = attr.quantization == 1;
  // The views number formats differently from the IFO, and MPEG takes two numbers per coding mode.
  // Mode 2 gives 1 without range control data and 2 with it; the unlisted modes 1 and 5 give 8.
  switch (attr.audio_format) {
    case kIfoAc3: return 0;
    case kIfoMpeg1: return drc ? 2 : 1;
    case kIfoMpeg2Ext: return drc ? 4 : 3;
    case kIfoLpcm: return 5;
    case kIfoDts: return 6;
    case kIfoSdds: return 7;
    default: return 8;
  }
}

}  // namespace

int LcidFromIsoLanguage(uint16_t code) {
  // Setting bit 0x20 turns ASCII capitals into lowercase, so 0x454E ("EN") and 0x656E ("en") both
  // find 1033. A zero code becomes two spaces, matches nothing and gives 0.
  const char a = static_cast<char>(code >> 8 | 0x20), b = static_cast<char>((code & 0xFF) | 0x20);
  for (const IsoLcid& entry : kIsoToLcid) {
    if (entry.iso[0] == a && entry.iso[1] == b) return entry.lcid;
  }
  return 0;
}

AudioAttributes AudioAttributesFrom(const audio_attr_t& attr) {
  AudioAttributes a;
  a.applicationMode = attr.application_mode;
  a.format = FormatFrom(attr);
  a.multichannelExtension = attr.multichannel_extension != 0;
  // The IFO stores the channel count minus one, so 5 means six channels.
  a.channels = attr.channels + 1;
  a.frequency = attr.sample_frequency == 1 ? 96000 : 48000;
  // The quantization field is a sample size for LPCM alone; FormatFrom gives it another meaning
  // for MPEG. Other formats keep the record's default.
  if (attr.audio_format == kIfoLpcm) {
    static constexpr int kBits[] = {16, 20, 24, 0};
    // Code 1 gives 20 bits, and code 3 gives 0 for no known size. The mask keeps the index inside
    // the four entries.
    a.quantization = kBits[attr.quantization & 3];
  }
  // Language type 1: the language code field holds a language.
  a.languageLcid = attr.lang_type == 1 ? LcidFromIsoLanguage(attr.lang_code) : 0;
  a.languageExtension = attr.code_extension;
  return a;
}

// The caller must already know that the stream is in karaoke mode, since `app_info` is a union;
// IfoDiscInfo::Karaoke checks this first.
KaraokeAttributes KaraokeAttributesFrom(const audio_attr_t& attr, const multichannel_ext_t& ext) {
  KaraokeAttributes k;
  k.version = attr.app_info.karaoke.version;
  // The bit is cleared when the master of ceremonies is in guide vocal 1.
  k.masterOfCeremoniesInGuideVocal1 = attr.app_info.karaoke.mc_intro == 0;
  k.duet = attr.app_info.karaoke.mode == 1;
  k.channelAssignment = attr.app_info.karaoke.channel_assignment;
  // Builds one word per channel by combining the bits whose flag is not zero. Channel 2 with
  // `ach2_gv1e` and `ach2_gm1e` set gives 0x01 | 0x04 = 0x05.
  auto bits = [](std::initializer_list<std::pair<unsigned, uint16_t>> flags) {
    uint16_t word = 0;
    for (const auto& [set, bit] : flags) {
      if (set) word = static_cast<uint16_t>(word | bit);
    }
    return word;
  };
  // Channels 0 and 1 (the front pair) may carry a guide melody; 2 to 4 the
  // vocals, melodies and sound effects.
  k.channelContents[0] = bits({{ext.ach0_gme, 0x04}});
  k.channelContents[1] = bits({{ext.ach1_gme, 0x04}});
  k.channelContents[2] = bits({{ext.ach2_gv1e, 0x01}, {ext.ach2_gv2e, 0x02}, {ext.ach2_gm1e, 0x04},
                               {ext.ach2_gm2e, 0x08}});
  // The vocal bits are the same on channels 2 to 4, but the last two flags here and on channel 4
  // have bits of their own, so the four stay distinguishable.
  k.channelContents[3] = bits({{ext.ach3_gv1e, 0x01}, {ext.ach3_gv2e, 0x02}, {ext.ach3_gmAe, 0x10},
                               {ext.ach3_se2e, 0x40}});
  k.channelContents[4] = bits({{ext.ach4_gv1e, 0x01}, {ext.ach4_gv2e, 0x02}, {ext.ach4_gmBe, 0x20},
                               {ext.ach4_seBe, 0x80}});
  return k;
}

VideoAttributes VideoAttributesFrom(const video_attr_t& attr) {
  VideoAttributes v;
  // Any format other than 1 is treated as NTSC in all the values below.
  const bool pal = attr.video_format == 1;
  // Permitted display: 0 pan-scan and letterbox, 1 pan-scan, 2 letterbox.
  v.panScanPermitted = attr.permitted_df == 0 || attr.permitted_df == 1;
  // A value of 3 passes neither test, so both permissions end up false.
  v.letterboxPermitted = attr.permitted_df == 0 || attr.permitted_df == 2;
  // Code 3 is 16:9; every other code is reported as 4:3.
  v.aspectX = attr.display_aspect_ratio == 3 ? 16 : 4;
  v.aspectY = attr.display_aspect_ratio == 3 ? 9 : 3;
  // These are field rates, 50 or 60 per second, not full frames.
  v.frameRate = pal ? 50 : 60;
  // Total scan lines of the TV system, which is why they exceed the 576 or 480 picture lines used
  // further down.
  v.frameHeight = pal ? 625 : 525;
  // The stored codes 0 and 1 become 1 and 2, which leaves 0 for an unknown version.
  v.compression = attr.mpeg_version == 0 ? 1 : attr.mpeg_version == 1 ? 2 : 0;
  v.line21Field1 = attr.line21_cc_1 != 0;
  v.line21Field2 = attr.line21_cc_2 != 0;
  static constexpr int kWidths[] = {720, 704, 352, 352};
  v.sourceResolutionX = kWidths[attr.picture_size & 3];
  const int fullHeight = pal ? 576 : 480;
  // Sizes 2 and 3 are both 352 wide, but size 3 also halves the height: 352 by 288 for PAL, 352 by
  // 240 for NTSC.
  v.sourceResolutionY = attr.picture_size == 3 ? fullHeight / 2 : fullHeight;
  v.sourceLetterboxed = attr.letterboxed != 0;
  v.filmMode = attr.film_mode != 0;
  return v;
}

SubpictureAttributes SubpictureAttributesFrom(const subp_attr_t& attr) {
  SubpictureAttributes s;
  s.type = attr.type;
  s.coding = attr.code_mode;
  // The language code is used just when the type field says that there is one, as for audio.
  s.languageLcid = attr.type == 1 ? LcidFromIsoLanguage(attr.lang_code) : 0;
  char name[101];
  // The name is copied only after a successful lookup, because `name` is not initialised and an
  // unknown language should keep the default name.
  if (s.languageLcid != 0 && LookupLanguageName(s.languageLcid, name, sizeof name)) s.languageName = name;
  s.languageExtension = attr.code_extension;
  return s;
}

}  // namespace solvanta::dvd
