#include "player/shell/player_app.h"

int main(int argc, char** argv) {
  solvanta::CPlayerApp app(argc, argv);
  return app.Run();
}
