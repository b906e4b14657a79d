#pragma once
// The main window as the playlist sees it, for tests: it records what the
// playlist opens and how often it closes the media.
#include <QStringList>

#include "player/playlist/playlist_model.h"

namespace solvanta {

class RecordingPlaylistHost : public PlaylistHost {
 public:
  void OpenEntry(const QString& entry) override { opened.append(entry); }
  void CloseMedia() override { ++closes; }
  QStringList opened;
  int closes = 0;
};

}  // namespace solvanta
