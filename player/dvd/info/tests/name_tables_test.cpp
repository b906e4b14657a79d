/*
 * Checks the lookups that turn numeric codes into names, including what they return for codes
 * without one. Plain value lookups run as rows of one table through a single loop; karaoke
 * contents, which are bit flags, have their own test.
 */
#include "player/dvd/info/name_tables.h"

#include <gtest/gtest.h>

#include <functional>

namespace solvanta::dvd {
namespace {

// The std::function member lets lookups share one table as long as they can be called with an int.
// The table field only labels a failure.
struct Case {
  const char* table;
  std::function<std::string_view(int)> lookup;
  int value;
  std::string_view name;
};

TEST(NameTables, ValuesAndFallbacks) {
  // Rows favour the edges: the last named value, the first one past it, and gaps such as 4 between
  // subpicture extensions 3 and 9. The fallback is spelled "Unknown" for text kinds but "UNKNOWN"
  // in the other tables here, so the two must not be merged.
  const Case cases[] = {
      {"text", TextKindName, 0x01, "Struct_Volume"},
      {"text", TextKindName, 0x20, "Audio Channel"},
      {"text", TextKindName, 0x30, "General_name"},
      {"text", TextKindName, 0x4F, "Title_Orig_Other"},
      {"text", TextKindName, 0x21, "Unknown"},
      {"text", TextKindName, 0x45, "Unknown"},
      {"audio ext", AudioLanguageExtensionName, 4, "DVD_AUD_EXT_DirectorComments2"},
      {"audio ext", AudioLanguageExtensionName, 5, "UNKNOWN"},
      {"audio ext", AudioLanguageExtensionName, -1, "UNKNOWN"},
      {"sp ext", SubpictureLanguageExtensionName, 3, "DVD_SP_EXT_Caption_Children"},
      {"sp ext", SubpictureLanguageExtensionName, 4, "UNKNOWN"},
      {"sp ext", SubpictureLanguageExtensionName, 9, "DVD_SP_EXT_Forced"},
      {"sp ext", SubpictureLanguageExtensionName, 15, "DVD_SP_EXT_DirectorComments_Children"},
      {"sp ext", SubpictureLanguageExtensionName, 16, "UNKNOWN"},
      {"mode", AudioApplicationModeName, 1, "DVD_AudioMode_Karaoke"},
      {"mode", AudioApplicationModeName, 4, "UNKNOWN"},
      {"format", AudioFormatName, 6, "DVD_AudioFormat_DTS"},
      {"format", AudioFormatName, 8, "DVD_AudioFormat_Other"},
      {"format", AudioFormatName, 9, "UNKNOWN"},
      {"assignment", KaraokeAssignmentName, 7, "DVD_Assignment_LRM12"},
      {"assignment", KaraokeAssignmentName, 8, "UNKNOWN"},
      {"sp type", SubpictureTypeName, 2, "DVD_SPType_Other"},
      {"sp type", SubpictureTypeName, 3, "UNKNOWN"},
      {"sp coding", SubpictureCodingName, 0, "DVD_SPCoding_RunLength"},
      {"sp coding", SubpictureCodingName, 3, "UNKNOWN"},
      {"video", VideoCompressionName, 2, "DVD_VideoCompression_MPEG2"},
      {"video", VideoCompressionName, 3, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lookup(c.value), c.name) << c.table << " " << c.value;
  }
}

TEST(NameTables, KaraokeContentIsTheLowestSetBit) {
  // 0x41 is 0x40 and 0x01 together, and the lower bit decides. In the same way 0xC0 gives the name
  // of 0x40, not that of 0x80.
  EXPECT_EQ(KaraokeContentName(0x41), "GuideVocal1");
  EXPECT_EQ(KaraokeContentName(0xC0), "SoundEffectA");
  EXPECT_EQ(KaraokeContentName(0x80), "SoundEffectB");
  // The bit just above 0x80 has no name, so it ends in the same fallback as no bit at all.
  EXPECT_EQ(KaraokeContentName(0x100), "Unknown");
  EXPECT_EQ(KaraokeContentName(0), "Unknown");
}

}  // namespace
}  // namespace solvanta::dvd
