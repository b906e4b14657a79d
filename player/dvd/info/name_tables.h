#pragma once
// Names for the DVD navigator's enumeration values, as the information views
// and the karaoke dialog print them. Each lookup answers its table's fallback
// name for a value the table does not list.
#include <cstdint>
#include <string_view>

namespace solvanta::dvd {

std::string_view TextKindName(int kind);                  // fallback "Unknown"
std::string_view AudioLanguageExtensionName(int value);   // fallback "UNKNOWN"
std::string_view SubpictureLanguageExtensionName(int value);
std::string_view AudioApplicationModeName(int value);
std::string_view AudioFormatName(int value);
std::string_view KaraokeAssignmentName(int value);
std::string_view SubpictureTypeName(int value);
std::string_view SubpictureCodingName(int value);
std::string_view VideoCompressionName(int value);
// The name of the lowest set bit of a karaoke channel's contents word, or
// "Unknown" when no bit is set.
std::string_view KaraokeContentName(uint32_t contents);

// Text kinds up to this one mark the disc's structure and carry no text.
constexpr int kLastStructureTextKind = 0x20;

// Karaoke channel contents bits, lowest first.
inline constexpr uint32_t kKaraokeContentBits[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
inline constexpr std::string_view kKaraokeContentNames[8] = {
    "GuideVocal1", "GuideVocal2", "GuideMelody1", "GuideMelody2",
    "GuideMelodyA", "GuideMelodyB", "SoundEffectA", "SoundEffectB"};

// Audio application modes.
constexpr int kAudioModeKaraoke = 1;

}  // namespace solvanta::dvd
