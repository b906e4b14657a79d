#pragma once
// The clip engine as its video window sees it, for tests: it records the
// window's commands, timer ticks and graph events, and answers the context
// menu's questions from its fields.
#include <atomic>
#include <vector>

#include "player/playback/video/video_window_owner.h"

namespace solvanta {

class RecordingOwner : public VideoWindowOwner {
 public:
  void OnWindowCommand(int command) override { commands.push_back(command); }
  void OnPositionTimer() override { ++positionPolls; }
  void OnGraphNotify() override { ++graphNotifies; }
  int EngineState() const override { return state; }
  int BalanceChoice() const override { return balance; }
  bool IsStillImage() const override { return still; }

  std::vector<int> commands;
  int positionPolls = 0;
  std::atomic<int> graphNotifies{0};
  int state = 2;
  int balance = 0;
  bool still = false;
};

}  // namespace solvanta
