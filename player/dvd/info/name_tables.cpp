/*
 * Translates numeric enumeration values into printable names using constant tables. Numberings
 * with gaps are searched as key and name pairs, while gapless ones starting at 0 are used as an
 * array index. An unlisted value yields a fallback name instead of an error. The returned views
 * point at string literals, so callers may keep them without copying.
 */
#include "player/dvd/info/name_tables.h"

#include <array>
#include <utility>

namespace solvanta::dvd {
namespace {

using Entry = std::pair<int, std::string_view>;

// Scans from the front and stops at the first match, so a duplicate key further down would never
// be reached. The fallback comes from the caller because the tables do not share one spelling.
template <std::size_t N>
std::string_view Find(const std::array<Entry, N>& table, int value, std::string_view fallback) {
  for (const auto& [key, name] : table) {
    if (key == value) return name;
  }
  return fallback;
}

// Values numbered from 0 without gaps index their table directly.
template <std::size_t N>
std::string_view Indexed(const std::array<std::string_view, N>& names, int value) {
  // The subscript of std::array is unchecked, so the range test must stay ahead of it. With five
  // names, 4 gives the last one, while 5 and -1 give "UNKNOWN".
  if (value < 0 || static_cast<std::size_t>(value) >= N) return "UNKNOWN";
  return names[static_cast<std::size_t>(value)];
}

// The keys have gaps, for example 0x05 to 0x10, so 0x06 reads "Unknown". Keep the array size equal
// to the number of entries: spare slots would hold key 0 with an empty name, and kind 0 would then
// print nothing.
constexpr std::array<Entry, 29> kTextKinds = {{
    {0x01, "Struct_Volume"},     {0x02, "Struct_Title"},      {0x03, "Struct_ParentalID"},
    {0x04, "Struct_Chapter"},    {0x05, "Struct_Cell"},       {0x10, "Stream_Audio"},
    {0x11, "Stream_Sub-picture"}, {0x12, "Stream_Angle"},     {0x20, "Audio Channel"},
    {0x30, "General_name"},      {0x31, "General_comments"},  {0x38, "Title_Series"},
    {0x39, "Title_Movie"},       {0x3A, "Title_Video"},       {0x3B, "Title_Album"},
    {0x3C, "Title_Song"},        {0x3F, "Title_Other"},       {0x40, "Title_Sub_Series"},
    {0x41, "Title_Sub_Movie"},   {0x42, "Title_Sub_Video"},   {0x43, "Title_Sub_Album"},
    {0x44, "Title_Sub_Song"},    {0x47, "Title_Sub_Other"},   {0x48, "Title_Orig_Series"},
    {0x49, "Title_Orig_Movie"},  {0x4A, "Title_Orig_Video"},  {0x4B, "Title_Orig_Album"},
    {0x4C, "Title_Orig_Song"},   {0x4F, "Title_Orig_Other"},
}};

// The values 4, 8 and 10 to 12 are not listed and come out as "UNKNOWN", which is why this table
// is searched rather than indexed.
constexpr std::array<Entry, 11> kSubpictureExtensions = {{
    {0, "DVD_SP_EXT_NotSpecified"},
    {1, "DVD_SP_EXT_Caption_Normal"},
    {2, "DVD_SP_EXT_Caption_Big"},
    {3, "DVD_SP_EXT_Caption_Children"},
    {5, "DVD_SP_EXT_CC_Normal"},
    {6, "DVD_SP_EXT_CC_Big"},
    {7, "DVD_SP_EXT_CC_Children"},
    {9, "DVD_SP_EXT_Forced"},
    {13, "DVD_SP_EXT_DirectorComments_Normal"},
    {14, "DVD_SP_EXT_DirectorComments_Big"},
    {15, "DVD_SP_EXT_DirectorComments_Children"},
}};

// Position is the value in this table and the ones below, so a name inserted in the middle
// renumbers those after it. A size larger than the list would return empty names instead of
// "UNKNOWN".
constexpr std::array<std::string_view, 5> kAudioExtensions = {
    "DVD_AUD_EXT_NotSpecified", "DVD_AUD_EXT_Captions", "DVD_AUD_EXT_VisuallyImpaired",
    "DVD_AUD_EXT_DirectorComments1", "DVD_AUD_EXT_DirectorComments2"};
// The karaoke name must stay at index 1 to agree with kAudioModeKaraoke, which the audio view
// compares against.
constexpr std::array<std::string_view, 4> kAudioModes = {
    "DVD_AudioMode_None", "DVD_AudioMode_Karaoke", "DVD_AudioMode_Surround", "DVD_AudioMode_Other"};
// Index 5 is LPCM and 8 is the last entry, so 9 reads "UNKNOWN".
constexpr std::array<std::string_view, 9> kAudioFormats = {
    "DVD_AudioFormat_AC3",  "DVD_AudioFormat_MPEG1",     "DVD_AudioFormat_MPEG1_DRC",
    "DVD_AudioFormat_MPEG2", "DVD_AudioFormat_MPEG2_DRC", "DVD_AudioFormat_LPCM",
    "DVD_AudioFormat_DTS",  "DVD_AudioFormat_SDDS",      "DVD_AudioFormat_Other"};
constexpr std::array<std::string_view, 8> kAssignments = {
    "DVD_Assignment_reserved0", "DVD_Assignment_reserved1", "DVD_Assignment_LR",
    "DVD_Assignment_LRM",       "DVD_Assignment_LR1",       "DVD_Assignment_LRM1",
    "DVD_Assignment_LR12",      "DVD_Assignment_LRM12"};
constexpr std::array<std::string_view, 3> kSubpictureTypes = {
    "DVD_SPType_NotSpecified", "DVD_SPType_Language", "DVD_SPType_Other"};
constexpr std::array<std::string_view, 3> kSubpictureCodings = {
    "DVD_SPCoding_RunLength", "DVD_SPCoding_Extended", "DVD_SPCoding_Other"};
constexpr std::array<std::string_view, 3> kVideoCompressions = {
    "DVD_VideoCompression_Other", "DVD_VideoCompression_MPEG1", "DVD_VideoCompression_MPEG2"};

}  // namespace

// The fallback here is "Unknown" in mixed case, unlike the upper-case one of the other table
// lookups.
std::string_view TextKindName(int kind) { return Find(kTextKinds, kind, "Unknown"); }
std::string_view AudioLanguageExtensionName(int value) { return Indexed(kAudioExtensions, value); }
std::string_view SubpictureLanguageExtensionName(int value) {
  return Find(kSubpictureExtensions, value, "UNKNOWN");
}
std::string_view AudioApplicationModeName(int value) { return Indexed(kAudioModes, value); }
std::string_view AudioFormatName(int value) { return Indexed(kAudioFormats, value); }
std::string_view KaraokeAssignmentName(int value) { return Indexed(kAssignments, value); }
std::string_view SubpictureTypeName(int value) { return Indexed(kSubpictureTypes, value); }
std::string_view SubpictureCodingName(int value) { return Indexed(kSubpictureCodings, value); }
std::string_view VideoCompressionName(int value) { return Indexed(kVideoCompressions, value); }

// Returns at the first hit, so 0x50 gives "GuideMelodyA" and drops 0x40, whereas the audio view
// lists both. Bits above 0x80 are not examined: 0x100 alone gives "Unknown".
std::string_view KaraokeContentName(uint32_t contents) {
  for (std::size_t i = 0; i < 8; ++i) {
    if (contents & kKaraokeContentBits[i]) return kKaraokeContentNames[i];
  }
  return "Unknown";
}

}  // namespace solvanta::dvd
