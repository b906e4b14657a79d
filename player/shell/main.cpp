#include "player/dvd/engine/dvd_player_factory.h"
#include "player/playback/clip_player_factory.h"
#include "player/shell/engine_api.h"
#include "player/shell/player_app.h"

namespace {

// The program's engines: the DVD player for DVDs, the clip player for the rest.
class CProgramEngines : public solvanta::EngineFactory {
 public:
  std::unique_ptr<solvanta::ClipEngine> CreateClipEngine(solvanta::EngineHost& host, bool fullScreen) override {
    return solvanta::CreateClipPlayer(host, fullScreen);
  }
  std::unique_ptr<solvanta::DvdEngine> CreateDvdEngine(solvanta::EngineHost& host) override {
    return solvanta::CreateDvdPlayer(host);
  }
};

}  // namespace

int main(int argc, char** argv) {
  solvanta::CPlayerApp app(argc, argv);
  CProgramEngines engines;
  return app.Run(engines);
}
