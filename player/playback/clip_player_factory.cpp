#include "player/playback/clip_player_factory.h"

#include <QCoreApplication>

#include "player/playback/clip_player.h"
#include "player/playback/decoder_registration.h"
#include "player/playback/graph/media_framework.h"
#include "player/playback/graph/playbin_graph.h"
#include "player/playback/message_box.h"
#include "player/playback/video/video_window.h"

namespace solvanta {

std::unique_ptr<ClipEngine> CreateClipPlayer(EngineHost& host, bool fullScreen) {
  graph::InitMediaFramework(graph::KovalmoPluginCandidates(QCoreApplication::applicationDirPath()));
  // No system folder or tool is configured: the registration steps run
  // nothing, Kovalmo is loaded from beside the program instead.
  static ProcessToolRunner runner;
  static DecoderRegistration registration(RegistrationConfig{}, runner);
  static BoxMessageSink messages;
  CClipPlayer::Parts parts;
  parts.makeGraph = [] { return std::make_unique<graph::PlaybinGraph>(); };
  parts.makeWindow = [](EngineHost& h, VideoWindowOwner& owner) {
    return std::make_unique<CVideoWindow>(h, owner);
  };
  parts.messages = &messages;
  parts.registration = &registration;
  return std::make_unique<CClipPlayer>(host, fullScreen, std::move(parts));
}

}  // namespace solvanta
