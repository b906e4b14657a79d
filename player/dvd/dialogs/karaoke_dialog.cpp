/*
 * Turns a karaoke mix mode into three check boxes and back. The constructor sets the boxes from
 * the mode's bits, mode() rebuilds the bits from the boxes through KaraokeMixMode, and
 * AskKaraokeMode runs the dialog around the two. It does not call KaraokeUnavailable, so that
 * check is left to the caller.
 */
#include "player/dvd/dialogs/karaoke_dialog.h"

#include <QCheckBox>

#include "player/dvd/info/name_tables.h"
#include "player/shell/dialog_units.h"

namespace solvanta {

std::optional<dvd::InfoMessage> KaraokeUnavailable(const dvd::AudioAttributes* audio,
                                                   const dvd::KaraokeAttributes* karaoke) {
  if (!audio) return dvd::InfoMessage{"GetAudioAttributes Failed", "Error!"};
  // Tested before the karaoke pointer, so a stream in another mode gets this message even when
  // `karaoke` is null as well.
  if (audio->applicationMode != dvd::kAudioModeKaraoke)
    return dvd::InfoMessage{"There is no karaoke data in this audio stream", "Error!"};
  if (!karaoke) return dvd::InfoMessage{"GetKaraokeAttributes Failed", "Error!"};
  return std::nullopt;
}

dvd::InfoMessage KaraokeModeFailedMessage() { return {"SelectKaraokeAudioPresentationMode Failed", "Error!"}; }

CKaraokeDlg::CKaraokeDlg(const dvd::KaraokeAttributes& karaoke, uint32_t mode, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Karaoke Mixing"), 160, 50, false, parent) {
  const DialogUnits& du = units();
  for (int i = 0; i < 3; ++i) {
    const int channel = i + 2;
    const auto name = dvd::KaraokeContentName(karaoke.channelContents[static_cast<std::size_t>(channel)]);
    auto* box = new QCheckBox(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), this);
    // Both output bits must be set: mode 0x0404 checks the box of channel 2, while 0x0004, left
    // output only, leaves it clear.
    box->setChecked((mode & KaraokeMixBits(channel)) == KaraokeMixBits(channel));
    box->setGeometry(du.Rect(7, 7 + i * 13, 146, 10));
    boxes_[i] = box;
  }
}

uint32_t CKaraokeDlg::mode() const {
  return KaraokeMixMode(boxes_[0]->isChecked(), boxes_[1]->isChecked(), boxes_[2]->isChecked());
}

QCheckBox* CKaraokeDlg::channelBox(int channel) const {
  return channel >= 2 && channel <= 4 ? boxes_[channel - 2] : nullptr;
}

std::optional<uint32_t> AskKaraokeMode(QWidget* parent, const dvd::KaraokeAttributes& karaoke, uint32_t mode) {
  CKaraokeDlg dialog(karaoke, mode, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Zero, with no box checked, is still an answer and differs from the empty result of a cancel.
  return dialog.mode();
}

}  // namespace solvanta
