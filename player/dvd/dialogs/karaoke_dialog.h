#pragma once
// Karaoke Mixing (129): three boxes, one for each of the karaoke channels 2,
// 3 and 4, labelled with what the channel holds. A checked box mixes its own
// channel into both front outputs.
#include <cstdint>
#include <optional>

#include "player/dvd/dialogs/dialog_frame.h"
#include "player/dvd/dialogs/karaoke_mix.h"
#include "player/dvd/info/info_views.h"

class QCheckBox;

namespace solvanta {

// Why the dialog cannot open, as the message to show; nothing when it can.
// `audio` and `karaoke` are null when they could not be read.
std::optional<dvd::InfoMessage> KaraokeUnavailable(const dvd::AudioAttributes* audio,
                                                   const dvd::KaraokeAttributes* karaoke);
dvd::InfoMessage KaraokeModeFailedMessage();

class CKaraokeDlg : public CDvdDialogFrame {
 public:
  // The boxes start as `mode` has them.
  CKaraokeDlg(const dvd::KaraokeAttributes& karaoke, uint32_t mode, QWidget* parent = nullptr);
  uint32_t mode() const;
  QCheckBox* channelBox(int channel) const;  // 2, 3 or 4

 private:
  QCheckBox* boxes_[3];
};

// The chosen mode, or nothing when the user cancelled.
std::optional<uint32_t> AskKaraokeMode(QWidget* parent, const dvd::KaraokeAttributes& karaoke, uint32_t mode);

}  // namespace solvanta
