// A navigator shared between the source element's task, which reads blocks,
// and the user-interface thread, which sends the user's commands: every call
// goes to the navigator inside under one lock. The navigator inside can be
// replaced (a stop that resets the disc opens it anew) while the reader
// that holds this one stays.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {

class LockedNavigator final : public Navigator {
 public:
  explicit LockedNavigator(std::unique_ptr<Navigator> inner) : inner_(std::move(inner)) {}

  // Puts `inner` in place of the navigator inside and returns the old one.
  std::unique_ptr<Navigator> Replace(std::unique_ptr<Navigator> inner);
  // Runs on the reading thread right after each Restart, where the blocks
  // of the disc's new start begin (set before reading starts).
  void SetRestartHandler(std::function<void()> handler) { onRestart_ = std::move(handler); }

  bool NextBlock(uint8_t* buffer, NavEvent& event) override;
  std::string LastError() const override;
  void SetShownNavPack(const uint8_t* navPack) override;

  NavStatus PlayTitle(int title) override;
  NavStatus PlayChapter(int title, int chapter) override;
  NavStatus PlayAtTime(int64_t time90k) override;
  NavStatus PlayProgram(int title, int programChain, int program) override;
  NavStatus NextChapter() override;
  NavStatus PreviousChapter() override;
  NavStatus ShowMenu(Menu menu) override;
  NavStatus Resume() override;
  NavStatus StillSkip() override;
  NavStatus WaitSkip() override;
  NavStatus Restart() override;
  NavStatus JumpToVobu(int32_t relativeSectors) override;

  NavStatus SelectButton(Direction direction) override;
  NavStatus SelectButton(int button) override;
  NavStatus ActivateButton() override;
  NavStatus SelectButtonAt(int x, int y) override;
  NavStatus ActivateButtonAt(int x, int y) override;
  int CurrentButton() const override;

  NavStatus SelectAngle(int angle) override;
  NavStatus SelectAudioStream(int stream) override;
  NavStatus SelectSubpictureStream(int stream) override;
  NavStatus SetSubpicturesShown(bool shown) override;

  StreamState Audio() const override;
  StreamState Subpictures() const override;
  StreamState Angles() const override;
  std::vector<AudioStreamInfo> AudioStreams() const override;
  std::vector<SubpictureStreamInfo> SubpictureStreams() const override;

  int TitleCount() const override;
  int ChapterCount(int title) const override;
  PlaybackPosition Position() const override;
  uint8_t DiscRegions() const override;
  UserOpMask ForbiddenOps() const override;

 private:
  template <typename F>
  auto With(F&& f) const {
    std::lock_guard guard(lock_);
    return f(*inner_);
  }

  std::function<void()> onRestart_;
  mutable std::mutex lock_;
  std::unique_ptr<Navigator> inner_;
};

}  // namespace solvanta::dvd
