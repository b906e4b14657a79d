#pragma once
// The DVD engine as its video window sees it, for tests: it records what the
// window hands it and answers the menu with `snapshot`.
#include <QPoint>
#include <atomic>
#include <vector>

#include "player/dvd/window/dvd_window_client.h"

namespace solvanta {

class RecordingClient : public DvdWindowClient {
 public:
  void OnWindowCommand(int command) override { commands.push_back(command); }
  void OnNavigationKey(DvdNavigationKey key) override { keys.push_back(key); }
  void SelectAtPosition(QPoint point) override { selected.push_back(point); }
  void ActivateAtPosition(QPoint point) override { activated.push_back(point); }
  void OnCloseRequested() override { ++closes; }
  void OnGraphNotify() override { ++notifies; }
  DvdMenuSnapshot MenuSnapshot() const override { return snapshot; }

  std::vector<int> commands;
  std::vector<DvdNavigationKey> keys;
  std::vector<QPoint> selected;
  std::vector<QPoint> activated;
  int closes = 0;
  std::atomic<int> notifies{0};
  DvdMenuSnapshot snapshot;
};

}  // namespace solvanta
