// A scripted navigator for unit tests of the DVD engine and source: it plays
// back a list of events (with their packs), records every operation it is
// asked for and answers as the test sets it up, refusing what `forbidden`
// forbids exactly as a disc's user-operation masks would.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {

// Reading and control are separate here: NextBlock consumes `script`, while most operations go
// through Op, which applies `forbidden`, records the call and answers `result`. An operation does
// not alter `script` or `position`, so a test that expects a jump to show must set both itself.
// There is no locking.
class FakeNavigator : public Navigator {
 public:
  struct Step {
    NavEvent event;
    std::vector<uint8_t> pack;  // copied into the buffer (Block, NavPacket)
  };

  // Played in order; once empty every call answers Stop.
  std::deque<Step> script;
  // Each operation as "Name args", e.g. "PlayChapter 1 3".
  std::vector<std::string> calls;

  NavStatus result = NavStatus::kOk;  // the answer of operations not forbidden
  UserOpMask forbidden = 0;
  bool failReads = false;
  std::string error = "read error";

  PlaybackPosition position;
  StreamState audio{2, 0, true};
  StreamState subpictures{2, 0, true};
  StreamState angles{1, 1, true};
  std::vector<AudioStreamInfo> audioStreams;
  std::vector<SubpictureStreamInfo> subpictureStreams;
  // Keyed by title number, starting at 1. TitleCount is the size of this map, so the keys should
  // run without gaps: {{1, 3}, {2, 5}} makes two titles with 3 and 5 chapters.
  std::map<int, int> chaptersPerTitle{{1, 3}};
  int button = 0;
  uint8_t regions = 0xff;
  std::vector<uint8_t> shownNavPack;

  void Push(NavEvent::Kind kind) {
    Step step;
    step.event.kind = kind;
    script.push_back(step);
  }
  void Push(const NavEvent& event, std::vector<uint8_t> pack = {}) { script.push_back({event, std::move(pack)}); }

  bool NextBlock(uint8_t* buffer, NavEvent& event) override {
    // A failed read leaves the buffer, the event and the script untouched, so clearing the flag
    // later resumes at the same step.
    if (failReads) return false;
    // The caller's event may still hold the previous answer, so it is reset before the default of
    // Stop is put in.
    event = NavEvent{};
    event.kind = NavEvent::Kind::Stop;
    if (script.empty()) return true;
    // Moved out before the pop, because pop_front destroys the element.
    Step step = std::move(script.front());
    script.pop_front();
    event = step.event;
    // A pack longer than kBlockSize is cut off. A shorter one leaves the rest of the buffer as the
    // caller had it, and a step without a pack does not touch the buffer.
    if (!step.pack.empty()) std::memcpy(buffer, step.pack.data(), std::min<size_t>(step.pack.size(), kBlockSize));
    return true;
  }
  std::string LastError() const override { return error; }
  void SetShownNavPack(const uint8_t* navPack) override {
    // Null gives an empty range and so clears the copy. Any other pointer must have kBlockSize
    // readable bytes behind it.
    shownNavPack.assign(navPack, navPack ? navPack + kBlockSize : navPack);
  }

  NavStatus PlayTitle(int title) override { return Op(UserOp::TitlePlay, "PlayTitle " + std::to_string(title)); }
  NavStatus PlayChapter(int title, int chapter) override {
    return Op(UserOp::ChapterPlay, "PlayChapter " + std::to_string(title) + " " + std::to_string(chapter));
  }
  NavStatus PlayAtTime(int64_t time90k) override {
    // Two masks apply to a time jump, and either one refuses it. This one is tested here because
    // Op takes a single operation; the other is left to Op.
    if (forbidden & Bit(UserOp::TimePlay)) return NavStatus::kInhibited;
    return Op(UserOp::TimeOrChapterSearch, "PlayAtTime " + std::to_string(time90k));
  }
  NavStatus PlayProgram(int title, int programChain, int program) override {
    return Op(UserOp::ChapterPlay, "PlayProgram " + std::to_string(title) + " " + std::to_string(programChain) +
                                       " " + std::to_string(program));
  }
  NavStatus NextChapter() override { return Op(UserOp::NextProgram, "NextChapter"); }
  NavStatus PreviousChapter() override { return Op(UserOp::PreviousOrTopProgram, "PreviousChapter"); }
  NavStatus ShowMenu(Menu menu) override {
    // Indexed by the numeric value of Menu, so the entries must keep the order of that enum, and a
    // new menu needs an entry here.
    static constexpr UserOp kOps[] = {UserOp::TitleMenu, UserOp::RootMenu, UserOp::SubpictureMenu,
                                      UserOp::AudioMenu, UserOp::AngleMenu, UserOp::ChapterMenu};
    const int i = static_cast<int>(menu);
    return Op(kOps[i], "ShowMenu " + std::to_string(i));
  }
  NavStatus Resume() override { return Op(UserOp::Resume, "Resume"); }
  NavStatus StillSkip() override { return Op(UserOp::StillOff, "StillSkip"); }
  // Like Restart, this goes past Op: it is recorded and succeeds whatever `forbidden` and `result`
  // say.
  NavStatus WaitSkip() override {
    calls.push_back("WaitSkip");
    return NavStatus::kOk;
  }
  NavStatus Restart() override {
    calls.push_back("Restart");
    return NavStatus::kOk;
  }
  NavStatus JumpToVobu(int32_t relativeSectors) override {
    if (forbidden & Bit(UserOp::BackwardScan) && relativeSectors < 0) return NavStatus::kInhibited;
    return Op(UserOp::ForwardScan, "JumpToVobu " + std::to_string(relativeSectors));
  }

  // Records the direction but leaves `button` as it is, since the fake knows no button layout. The
  // overload taking a number is the one that changes it.
  NavStatus SelectButton(Direction direction) override {
    return Op(UserOp::ButtonSelectOrActivate, "SelectButton dir " + std::to_string(static_cast<int>(direction)));
  }
  NavStatus SelectButton(int number) override {
    const NavStatus status = Op(UserOp::ButtonSelectOrActivate, "SelectButton " + std::to_string(number));
    // The state follows the request just on success. With `result` set to a failure the call is
    // still recorded but the button stays, and the stream and angle selections below behave alike.
    if (status == NavStatus::kOk) button = number;
    return status;
  }
  NavStatus ActivateButton() override { return Op(UserOp::ButtonSelectOrActivate, "ActivateButton"); }
  NavStatus SelectButtonAt(int x, int y) override {
    return Op(UserOp::ButtonSelectOrActivate, "SelectButtonAt " + std::to_string(x) + " " + std::to_string(y));
  }
  NavStatus ActivateButtonAt(int x, int y) override {
    return Op(UserOp::ButtonSelectOrActivate, "ActivateButtonAt " + std::to_string(x) + " " + std::to_string(y));
  }
  int CurrentButton() const override { return button; }

  NavStatus SelectAngle(int angle) override {
    const NavStatus status = Op(UserOp::AngleChange, "SelectAngle " + std::to_string(angle));
    if (status == NavStatus::kOk) angles.current = angle;
    return status;
  }
  NavStatus SelectAudioStream(int stream) override {
    const NavStatus status = Op(UserOp::AudioStreamChange, "SelectAudioStream " + std::to_string(stream));
    if (status == NavStatus::kOk) audio.current = stream;
    return status;
  }
  NavStatus SelectSubpictureStream(int stream) override {
    const NavStatus status = Op(UserOp::SubpictureStreamChange, "SelectSubpictureStream " + std::to_string(stream));
    if (status == NavStatus::kOk) {
      subpictures.current = stream;
      // Choosing a stream also turns the display on, so a test that wants the stream hidden must
      // call SetSubpicturesShown(false) afterwards.
      subpictures.shown = true;
    }
    return status;
  }
  NavStatus SetSubpicturesShown(bool shown) override {
    const NavStatus status =
        Op(UserOp::SubpictureStreamChange, std::string("SetSubpicturesShown ") + (shown ? "1" : "0"));
    if (status == NavStatus::kOk) subpictures.shown = shown;
    return status;
  }

  StreamState Audio() const override { return audio; }
  StreamState Subpictures() const override { return subpictures; }
  StreamState Angles() const override { return angles; }
  std::vector<AudioStreamInfo> AudioStreams() const override { return audioStreams; }
  std::vector<SubpictureStreamInfo> SubpictureStreams() const override { return subpictureStreams; }

  int TitleCount() const override { return static_cast<int>(chaptersPerTitle.size()); }
  int ChapterCount(int title) const override {
    const auto it = chaptersPerTitle.find(title);
    // An unknown title has no chapters; `find` is used because operator[] would add the title and
    // so change TitleCount.
    return it == chaptersPerTitle.end() ? 0 : it->second;
  }
  PlaybackPosition Position() const override { return position; }
  uint8_t DiscRegions() const override { return regions; }
  UserOpMask ForbiddenOps() const override { return forbidden; }

 private:
  // The mask is tested before anything is recorded. With Resume forbidden, Resume() returns
  // kInhibited and `calls` stays empty; with `result` set to some failure, "Resume" is recorded
  // and that failure is returned. A test can thus tell a refusal by the disc from an operation
  // that was tried and failed.
  NavStatus Op(UserOp op, std::string call) {
    if (forbidden & Bit(op)) return NavStatus::kInhibited;
    calls.push_back(std::move(call));
    return result;
  }
};

}  // namespace solvanta::dvd
