#pragma once
// The texts of the four DVD information views, built from attribute records
// so that they can be produced and checked without a screen. Every line ends
// with "\n"; booleans read "true"/"false".
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "player/dvd/info/disc_text.h"

namespace solvanta::dvd {

struct AudioAttributes {
  int applicationMode = 0;  // AudioApplicationModeName
  int format = 0;           // AudioFormatName
  bool multichannelExtension = false;
  int channels = 0;
  int frequency = 0;     // Hz
  int quantization = 0;  // bits per sample; 0 when the format does not say
  int languageLcid = 0;  // Windows language identifier, 0 when none
  int languageExtension = 0;
};

struct KaraokeAttributes {
  int version = 0;
  bool masterOfCeremoniesInGuideVocal1 = false;
  bool duet = false;
  int channelAssignment = 0;  // KaraokeAssignmentName
  bool contentsAvailable = true;
  // Contents word of each audio channel (KaraokeContentName bits).
  std::array<uint16_t, 8> channelContents{};
};

struct VideoAttributes {
  bool panScanPermitted = false;
  bool letterboxPermitted = false;
  int aspectX = 4, aspectY = 3;
  int frameRate = 0;    // fields per second: 50 or 60
  int frameHeight = 0;  // lines per frame: 525 or 625
  int compression = 0;  // VideoCompressionName
  bool line21Field1 = false;
  bool line21Field2 = false;
  int sourceResolutionX = 0, sourceResolutionY = 0;
  bool sourceLetterboxed = false;
  bool filmMode = false;
};

struct SubpictureAttributes {
  int type = 0;    // SubpictureTypeName
  int coding = 0;  // SubpictureCodingName
  int languageLcid = 0;
  std::string languageName;  // empty when the language has no name
  int languageExtension = 0;
};

// What a view shows: the text and the caption of its message box.
struct InfoMessage {
  std::string text;
  std::string caption;
  bool operator==(const InfoMessage&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const InfoMessage& m) {
  return out << m.caption << ": " << m.text;
}

// The text view over the disc's text data (first language).
InfoMessage TextInfoMessage(const DiscText& text);

// The audio view; `karaoke` is null when the stream has no karaoke data or it
// could not be read. The channel list never runs past the contents table,
// whatever the channel count says.
InfoMessage AudioAttributesMessage(const AudioAttributes& audio, const KaraokeAttributes* karaoke);
InfoMessage AudioAttributesFailedMessage();

InfoMessage VideoAttributesMessage(const VideoAttributes& video);
InfoMessage VideoAttributesFailedMessage();

InfoMessage SubpictureAttributesMessage(const SubpictureAttributes& subpicture);
InfoMessage SubpictureAttributesFailedMessage();

}  // namespace solvanta::dvd
