// The DVD source's reader over the navigator: blocks and navigation events
// as the source element takes them. Every event is also handed to an
// observer on the source's task (the DVD engine follows domains, titles,
// chapters and stills through it).
#pragma once

#include <functional>

#include "player/dvd/navigator.h"
#include "player/dvd/source/pack_reader.h"

namespace solvanta::dvd {

class NavigatorPackReader : public PackReader {
 public:
  using Observer = std::function<void(const NavEvent&)>;
  // `navigator` must outlive the reader.
  NavigatorPackReader(Navigator& navigator, Observer observer = {})
      : navigator_(navigator), observer_(std::move(observer)) {}

  // At most this many of the navigator's own events are read past in one
  // call before it answers Nothing.
  static constexpr int kMostSkipped = 64;

  void Next(PackEvent& event) override;
  void StillSkip() override { navigator_.StillSkip(); }
  void WaitSkip() override { navigator_.WaitSkip(); }
  void Restart() override { navigator_.Restart(); }
  bool JumpToVobu(int32_t relativeSectors) override {
    return navigator_.JumpToVobu(relativeSectors) == NavStatus::kOk;
  }

 private:
  Navigator& navigator_;
  Observer observer_;
  NavEvent nav_;
};

}  // namespace solvanta::dvd
