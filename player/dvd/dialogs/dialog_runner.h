#pragma once
// The DVD engine's dialogs and information views behind their command
// numbers: each reads what it shows from the navigator and the disc's IFO
// data, asks the user, and makes the navigator or engine call only for an
// answer that fits the disc.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "player/dvd/dialogs/play_dialogs.h"
#include "player/dvd/dialogs/stream_dialogs.h"
#include "player/dvd/info/disc_info.h"
#include "player/dvd/info/info_views.h"
#include "player/dvd/navigator.h"

class QWidget;

namespace solvanta {

// Commands the runner handles.
enum DvdDialogCommand : int {
  kCmdSubpictureStream = 40012,
  kCmdAudioStream = 40013,
  kCmdParentalLevels = 40014,
  kCmdAngle = 40017,
  kCmdPlayChapter = 40024,
  kCmdPlayAtTime = 40025,
  kCmdPlayChapterInTitle = 40026,
  kCmdTextInfo = 40030,
  kCmdAudioAttributes = 40031,
  kCmdVideoAttributes = 40032,
  kCmdSubpictureAttributes = 40033,
  kCmdKaraoke = 40035,
};

// What the dialogs ask of the DVD engine that runs them.
class DvdDialogHost {
 public:
  virtual ~DvdDialogHost() = default;
  // The engine's player state (0 no graph, 2 and 3 stopped, ...).
  virtual int PlayerState() const = 0;
  // Owner of the dialogs and message boxes (the DVD video window).
  virtual QWidget* DialogOwner() = 0;
  virtual void ShowMessage(const QString& text, const QString& caption) = 0;
  // The disc refused a choice (a stream or angle change it forbids here).
  virtual void OperationProhibited() = 0;
  // The engine's jumps, called only with a title, chapter and time the disc has.
  virtual void PlayChapterInTitle(int title, int chapter) = 0;
  virtual void PlayAtTime(int hours, int minutes, int seconds, int frames) = 0;
  // The time the player shows, where it keeps one: the navigator's own runs
  // ahead of the picture by what is buffered. Nothing: the navigator's.
  virtual std::optional<DvdTimeCode> ShownTime() const { return std::nullopt; }
  // Likewise the title on screen (0 in a menu); nothing: the navigator's.
  virtual std::optional<int> ShownTitle() const { return std::nullopt; }
  // Mixes the decoded audio: two rows (left, right output) of one gain per
  // channel in the disc's channel order (0 left, 1 right, 2..4 the karaoke
  // channels). An empty matrix gives the stream's own mix back. False when
  // the audio output cannot mix.
  virtual bool SetAudioMix(const std::vector<std::vector<float>>& matrix) = 0;
};

// The questions the runner puts to the user; tests answer them without a
// screen. Each answers nothing when the user cancelled.
class DvdDialogAsker {
 public:
  virtual ~DvdDialogAsker() = default;
  virtual std::optional<SubpictureChoice> SubpictureStream(QWidget* owner, const StreamList& streams,
                                                           bool shown) = 0;
  virtual std::optional<int> AudioStream(QWidget* owner, const StreamList& streams) = 0;
  virtual std::optional<int> Angle(QWidget* owner, int count, int current) = 0;
  virtual std::optional<int> Chapter(QWidget* owner, int chapters) = 0;
  virtual std::optional<std::pair<int, int>> TitleAndChapter(QWidget* owner, int titles,
                                                             std::function<int(int)> chaptersOf) = 0;
  virtual std::optional<DvdTimeCode> Time(QWidget* owner, DvdTimeCode current, int titleSeconds) = 0;
  virtual std::optional<uint32_t> KaraokeMode(QWidget* owner, const dvd::KaraokeAttributes& karaoke,
                                              uint32_t mode) = 0;
  virtual std::optional<int> ParentalLevel(QWidget* owner, int current) = 0;
};

// The modal dialogs of this folder.
class ModalDialogAsker : public DvdDialogAsker {
 public:
  std::optional<SubpictureChoice> SubpictureStream(QWidget* owner, const StreamList& streams, bool shown) override;
  std::optional<int> AudioStream(QWidget* owner, const StreamList& streams) override;
  std::optional<int> Angle(QWidget* owner, int count, int current) override;
  std::optional<int> Chapter(QWidget* owner, int chapters) override;
  std::optional<std::pair<int, int>> TitleAndChapter(QWidget* owner, int titles,
                                                     std::function<int(int)> chaptersOf) override;
  std::optional<DvdTimeCode> Time(QWidget* owner, DvdTimeCode current, int titleSeconds) override;
  std::optional<uint32_t> KaraokeMode(QWidget* owner, const dvd::KaraokeAttributes& karaoke,
                                      uint32_t mode) override;
  std::optional<int> ParentalLevel(QWidget* owner, int current) override;
};

class CDvdDialogRunner {
 public:
  // `navigator` and `host` must outlive the runner; `info` may be null (a
  // disc whose IFO data cannot be read: the views then say they failed).
  CDvdDialogRunner(dvd::Navigator& navigator, const dvd::DiscInfo* info, DvdDialogHost& host,
                   std::unique_ptr<DvdDialogAsker> asker = std::make_unique<ModalDialogAsker>());

  // Runs the dialog or view of `command`; false for a command that is not
  // one of DvdDialogCommand.
  bool Run(int command);

  // The karaoke mix now applied (0: the stream's own mix).
  uint32_t karaokeMode() const { return karaokeMode_; }
  // The parental level chosen in the Parental Levels dialog, 0 when none.
  int parentalLevel() const { return parentalLevel_; }
  // Whether the disc's parental table lets `title` play at that level (for
  // the user's country, or the disc's first country). The engine refuses a
  // title that may not, with the low-parental-level error.
  bool TitleAllowed(int title) const;

  // Texts of the four views, as shown.
  dvd::InfoMessage TextInfo() const;
  dvd::InfoMessage AudioAttributesView() const;
  dvd::InfoMessage VideoAttributesView() const;
  dvd::InfoMessage SubpictureAttributesView() const;

 private:
  void ChooseSubpictureStream();
  void ChooseAudioStream();
  void ChooseAngle();
  void PlayChapter();
  void PlayChapterInTitle();
  void PlayAtTime();
  void MixKaraoke();
  void ChooseParentalLevel();
  void Show(const dvd::InfoMessage& message);
  // False, with the parental message shown, for a title the level forbids.
  bool PlayAllowed(int title);
  void Apply(dvd::NavStatus status);

  dvd::Navigator& navigator_;
  const dvd::DiscInfo* info_;
  DvdDialogHost& host_;
  std::unique_ptr<DvdDialogAsker> asker_;
  uint32_t karaokeMode_ = 0;
  int parentalLevel_ = 0;
  uint16_t country_;
};

// The message for a title the parental level does not allow.
dvd::InfoMessage ParentalLevelTooLowMessage();

}  // namespace solvanta
