#include "player/playback/clip_player_factory.h"
#include "player/shell/engine_api.h"
#include "player/shell/player_app.h"

namespace {

// The program's engines: the clip player for everything but DVDs.
class CProgramEngines : public solvanta::EngineFactory {
 public:
  std::unique_ptr<solvanta::ClipEngine> CreateClipEngine(solvanta::EngineHost& host, bool fullScreen) override {
    return solvanta::CreateClipPlayer(host, fullScreen);
  }
};

}  // namespace

int main(int argc, char** argv) {
  solvanta::CPlayerApp app(argc, argv);
  CProgramEngines engines;
  return app.Run(engines);
}
