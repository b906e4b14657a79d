// The DVD navigator seam: what the DVD engine asks of a disc. One
// implementation runs libdvdnav's virtual machine; another plays discs that
// libdvdnav cannot start (no first-play chain, no menus) title by title over
// libdvdread; a fake drives the engine in unit tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace solvanta::dvd {

constexpr int kBlockSize = 2048;
// Still and wait lengths are in seconds; this one means "until the user acts".
constexpr int kInfiniteStill = 255;

// Numbered like the navigator's domain-change event parameter.
enum class Domain { None = 0, FirstPlay = 1, VideoManagerMenu = 2, TitleSetMenu = 3, Title = 4, Stop = 5 };

enum class NavStatus {
  kOk,
  kFailed,     // the navigator could not do it (no such title, no menu, ...)
  kInhibited,  // the disc's user-operation mask forbids it here
};

enum class Menu { Title, Root, Subpicture, Audio, Angle, Chapter };
enum class Direction { Up, Down, Left, Right };

// User operations as the disc's UOP masks number them (bit n = UOP n).
enum class UserOp : int {
  TimePlay = 0, ChapterPlay = 1, TitlePlay = 2, Stop = 3, GoUp = 4, TimeOrChapterSearch = 5,
  PreviousOrTopProgram = 6, NextProgram = 7, ForwardScan = 8, BackwardScan = 9, TitleMenu = 10,
  RootMenu = 11, SubpictureMenu = 12, AudioMenu = 13, AngleMenu = 14, ChapterMenu = 15, Resume = 16,
  ButtonSelectOrActivate = 17, StillOff = 18, PauseOn = 19, AudioStreamChange = 20,
  SubpictureStreamChange = 21, AngleChange = 22, KaraokeModeChange = 23, VideoModeChange = 24,
};
using UserOpMask = uint32_t;
constexpr UserOpMask Bit(UserOp op) { return UserOpMask{1} << static_cast<int>(op); }

struct NavEvent {
  enum class Kind {
    Block,              // a 2048-byte pack is in the buffer
    Nop,
    StillFrame,         // still.seconds (kInfiniteStill: until StillSkip)
    SpuStreamChange,    // spu.*
    AudioStreamChange,  // audio.*
    VtsChange,          // vts.*
    CellChange,         // cell.*
    NavPacket,          // the NAV pack of the next VOBU is in the buffer
    Stop,               // the disc program ended
    Highlight,          // highlight.*
    SpuClutChange,      // palette holds the 16 YCrCb entries
    HopChannel,         // a jump: drop what is buffered
    Wait,               // let buffered data play out, then WaitSkip
    NoFirstPlay,        // the disc has no first-play chain: the player starts title 1
  };
  Kind kind = Kind::Nop;
  struct {
    int seconds = 0;
  } still;
  struct {
    int physicalWide = -1, physicalLetterbox = -1, physicalPanScan = -1, logical = -1;
  } spu;
  struct {
    int physical = -1, logical = -1;
  } audio;
  struct {
    int oldVts = 0, newVts = 0;
    Domain oldDomain = Domain::None, newDomain = Domain::None;
  } vts;
  struct {
    int cell = 0, program = 0;
    int64_t cellSectors = 0, programSectors = 0;
    int64_t pgcLength90k = 0;
    int64_t cellStartSector = 0, programStartSector = 0;
  } cell;
  struct {
    int display = 0;  // 0 hide, 1 show
    int button = 0;
  } highlight;
  std::array<uint32_t, 16> palette{};
};

enum class AudioFormat { AC3, MPEG1, MPEG2Ext, LPCM, DTS, SDDS, Unknown };

struct AudioStreamInfo {
  std::string language;  // ISO 639 two letters, empty when not given
  AudioFormat format = AudioFormat::Unknown;
  int channels = 0;
  int sampleRate = 48000;
  int languageExtension = 0;
};

struct SubpictureStreamInfo {
  std::string language;
  int languageExtension = 0;
};

struct StreamState {
  int count = 0;
  int current = -1;     // logical stream number, -1 when none
  bool shown = true;    // subpictures: the display flag
};

struct PlaybackPosition {
  Domain domain = Domain::None;
  int title = 0;    // 0 outside titles
  int chapter = 0;
  int programChain = 0;  // in the title set; with `program`, where a bookmark returns to
  int program = 0;
  int64_t time90k = 0;  // elapsed in the title (90 kHz)
  int64_t length90k = 0;
};

class Navigator {
 public:
  virtual ~Navigator() = default;

  // The next pack or event. `buffer` holds kBlockSize bytes. False on a read
  // error (LastError says which); the engine then stops.
  virtual bool NextBlock(uint8_t* buffer, NavEvent& event) = 0;
  virtual std::string LastError() const = 0;

  // The NAV pack of the picture now on screen (the blocks run ahead of the
  // display); button operations use its highlight data. Null forgets it.
  virtual void SetShownNavPack(const uint8_t* navPack) = 0;

  virtual NavStatus PlayTitle(int title) = 0;
  virtual NavStatus PlayChapter(int title, int chapter) = 0;
  virtual NavStatus PlayAtTime(int64_t time90k) = 0;  // in the current title
  // A program of one of the title's program chains (a bookmark's place).
  virtual NavStatus PlayProgram(int title, int programChain, int program) = 0;
  virtual NavStatus NextChapter() = 0;
  virtual NavStatus PreviousChapter() = 0;
  virtual NavStatus ShowMenu(Menu menu) = 0;
  virtual NavStatus Resume() = 0;
  virtual NavStatus StillSkip() = 0;
  virtual NavStatus WaitSkip() = 0;
  // Back to the state of a freshly opened disc: the next block starts it
  // from its first-play chain (or, without one, the player starts title 1).
  virtual NavStatus Restart() = 0;
  // Scanning: the reading goes on at the VOBU `relativeSectors` from the
  // NAV pack last read (a VOBU search table entry; negative is backwards),
  // within the current program chain. The jump's HopChannel follows.
  virtual NavStatus JumpToVobu(int32_t relativeSectors) = 0;

  virtual NavStatus SelectButton(Direction direction) = 0;
  virtual NavStatus SelectButton(int button) = 0;
  virtual NavStatus ActivateButton() = 0;
  virtual NavStatus SelectButtonAt(int x, int y) = 0;    // picture coordinates
  virtual NavStatus ActivateButtonAt(int x, int y) = 0;
  virtual int CurrentButton() const = 0;                 // 0 when none

  virtual NavStatus SelectAngle(int angle) = 0;  // 1-based
  virtual NavStatus SelectAudioStream(int stream) = 0;       // logical, 0-based
  virtual NavStatus SelectSubpictureStream(int stream) = 0;  // logical, 0-based
  virtual NavStatus SetSubpicturesShown(bool shown) = 0;

  virtual StreamState Audio() const = 0;
  virtual StreamState Subpictures() const = 0;
  virtual StreamState Angles() const = 0;  // current is 1-based
  virtual std::vector<AudioStreamInfo> AudioStreams() const = 0;
  virtual std::vector<SubpictureStreamInfo> SubpictureStreams() const = 0;

  virtual int TitleCount() const = 0;
  virtual int ChapterCount(int title) const = 0;  // 0 for no such title
  virtual PlaybackPosition Position() const = 0;
  // Regions the disc may play in: bit n set = region n + 1 allowed.
  virtual uint8_t DiscRegions() const = 0;
  // The user operations forbidden at the current position.
  virtual UserOpMask ForbiddenOps() const = 0;
  bool Allows(UserOp op) const { return (ForbiddenOps() & Bit(op)) == 0; }
};

// The folder a path names: a path ending in VIDEO_TS.IFO (any case) gives its
// folder; anything else is taken as it is.
std::string DiscFolderOf(const std::string& path);

// Opens the disc at `path` (a folder, a VIDEO_TS.IFO or an image file) with
// the implementation it needs. Null with `error` set when it cannot be read.
std::unique_ptr<Navigator> OpenNavigator(const std::string& path, std::string* error);

}  // namespace solvanta::dvd
