/*
 * Builds the message texts shown for disc text, audio, video and subpicture attributes, each
 * paired with a caption. A builder streams labels, numbers and looked-up names into a local line
 * buffer, then moves the finished string into the returned message. The failure messages are fixed
 * texts that take no record. Nothing is kept between calls, so the builders can be called in any
 * order.
 */
#include "player/dvd/info/info_views.h"

#include <algorithm>
#include <string_view>

#include "player/dvd/info/name_tables.h"

namespace solvanta::dvd {
namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// Every append returns the same object, so a line break can sit inside a chain: l.End() << "Duet =
// " closes the previous line and starts the next one.
class Lines {
 public:
  Lines& operator<<(std::string_view piece) {
    text_ += piece;
    return *this;
  }
  // Without this a literal would pick the bool overload.
  Lines& operator<<(const char* piece) { return *this << std::string_view(piece); }
  Lines& operator<<(int number) {
    text_ += std::to_string(number);
    return *this;
  }
  Lines& operator<<(bool value) {
    text_ += Bool(value);
    return *this;
  }
  Lines& End() {
    text_ += '\n';
    return *this;
  }
  // Moves the buffer out, so it has to be the last call on the object.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

InfoMessage TextInfoMessage(const DiscText& text) {
  // This check has to come first, because front() on an empty vector is undefined.
  if (text.languages.empty()) return {"There is no text on this disc", "No Text Present"};
  const DiscTextLanguage& language = text.languages.front();
  // Only the first language counts here; a readable second one is not tried when the first is
  // unreadable.
  if (!language.readable) return {"There was an error getting the number of Strings", "Error!"};
  Lines lines;
  for (const DiscTextString& s : language.strings) {
    lines << TextKindName(s.kind) << " ";
    // Kind 0x20 or lower prints just its name and a space, while 0x30 with "Movie" prints
    // "General_name Movie".
    if (s.kind > kLastStructureTextKind) lines << s.text;
    lines.End();
  }
  return {lines.Take(), "Dvd Text Info"};
}

InfoMessage AudioAttributesMessage(const AudioAttributes& a, const KaraokeAttributes* k) {
  Lines l;
  l << "Audio Attributes :";
  // The first End() closes the heading and the second leaves a blank line.
  l.End().End();
  l << "Audio Application Mode =" << AudioApplicationModeName(a.applicationMode);
  l.End() << "Audio Format = " << AudioFormatName(a.format);
  l.End() << "Multichannel Extension = " << a.multichannelExtension;
  l.End() << "Number of Audio Channels = " << a.channels;
  l.End() << "Sampling Frequency = " << a.frequency;
  l.End() << "Sampling Quantization = " << a.quantization;
  l.End() << "Language Code LCID = " << a.languageLcid;
  l.End() << "Language Code Extension = " << AudioLanguageExtensionName(a.languageExtension);
  l.End();
  // A null k is allowed, and then the text stops after the language extension line even in karaoke
  // mode.
  if (a.applicationMode == kAudioModeKaraoke && k) {
    l.End() << "Karaoke Attributes :";
    l.End().End() << "Version = " << k->version;
    l.End() << "MasterOfCeremoniesInGuideVocal1 = " << k->masterOfCeremoniesInGuideVocal1;
    l.End() << "Duet = " << k->duet;
    l.End() << "ChannelAssignment = " << KaraokeAssignmentName(k->channelAssignment);
    l.End();
    if (k->contentsAvailable) {
      l.End() << "Channel contents:";
      l.End().End();
      // Keeps the loop inside the eight-entry table: a count of 9 becomes 8, and -1 becomes 0,
      // which lists no channel.
      const int channels = std::clamp(a.channels, 0, static_cast<int>(k->channelContents.size()));
      for (int i = 0; i < channels; ++i) {
        l << "Channel " << i << ":";
        const uint16_t word = k->channelContents[static_cast<std::size_t>(i)];
        // Lists all set bits, lowest first: word 0x50 on channel 3 gives "Channel 3: GuideMelodyA
        // SoundEffectA", and word 0 leaves "Channel 3:" alone.
        for (std::size_t bit = 0; bit < 8; ++bit) {
          if (word & kKaraokeContentBits[bit]) l << " " << kKaraokeContentNames[bit];
        }
        l.End();
      }
    }
  }
  return {l.Take(), "Audio Attributes"};
}

InfoMessage AudioAttributesFailedMessage() { return {"GetAudioAttributes Failed", "Error!"}; }

InfoMessage VideoAttributesMessage(const VideoAttributes& v) {
  Lines l;
  l << "Video Attributes:";
  l.End().End() << "Pan-Scan permitted: " << v.panScanPermitted;
  l.End() << "Letterbox permitted: " << v.letterboxPermitted;
  l.End() << "Aspect: " << v.aspectX << " x " << v.aspectY;
  l.End() << "Frame Rate: " << v.frameRate;
  l.End() << "Frame Height: " << v.frameHeight;
  l.End() << "Compression Mode: " << VideoCompressionName(v.compression);
  l.End() << "Line21 Field 1: " << v.line21Field1;
  l.End() << "Line21 Field 2: " << v.line21Field2;
  l.End() << "Source Resolution: " << v.sourceResolutionX << " x " << v.sourceResolutionY;
  l.End() << "Is Source Letterboxed? " << v.sourceLetterboxed;
  l.End() << "Is Film Mode? " << v.filmMode;
  l.End();
  return {l.Take(), "Video Attributes"};
}

InfoMessage VideoAttributesFailedMessage() { return {"GetCurrentVideoAttributes Failed", "Error!"}; }

InfoMessage SubpictureAttributesMessage(const SubpictureAttributes& s) {
  Lines l;
  l << "SubPicture Attributes:";
  l.End().End() << "Subpicture Type = " << SubpictureTypeName(s.type);
  l.End() << "Subpicture Coding Mode = " << SubpictureCodingName(s.coding);
  l.End();
  // An empty name replaces the language line with the failure text; the extension line follows in
  // both cases.
  if (s.languageName.empty()) {
    l << "GetLocaleInfo Failed !!!";
  } else {
    // The name is shown in at most 100 characters.
    l << "Language Code = " << std::string_view(s.languageName).substr(0, 100);
  }
  l.End() << "Language Code Extension = " << SubpictureLanguageExtensionName(s.languageExtension);
  l.End();
  return {l.Take(), "SubPicture Attributes"};
}

InfoMessage SubpictureAttributesFailedMessage() { return {"GetSubpictureAttributes Failed", "Error!"}; }

}  // namespace solvanta::dvd
