/*
 * Carries out the DVD menu commands that need a dialog or a message box. Run() picks a handler,
 * which reads the present state from the navigator, asks the user through the asker, checks the
 * answer and then acts through the navigator or the host. An empty answer leaves everything as it
 * was. The parental level and karaoke mode live in the runner between commands: the level decides
 * in PlayAllowed() whether a chosen title may start, and the mode is handed to the next karaoke
 * dialog. Disc information may be absent, and each use of it has a fallback.
 */
#include "player/dvd/dialogs/dialog_runner.h"

#include <QLocale>

#include "player/dvd/dialogs/karaoke_dialog.h"
#include "player/dvd/dialogs/karaoke_mix.h"
#include "player/dvd/dialogs/parental_dialog.h"
#include "player/dvd/info/ifo_attributes.h"

namespace solvanta {
namespace {

using dvd::NavStatus;

// Packs two letters with the first in the high byte, so "en" becomes 0x656E. Text of another
// length, such as the empty string NamesOf() passes, gets the name for code 0. The casts through
// uint8_t keep a char above 0x7F from spreading its sign into the high byte.
QString LanguageOf(const std::string& iso) {
  if (iso.size() != 2) return StreamLanguageName(0);
  const auto code = static_cast<uint16_t>(static_cast<uint8_t>(iso[0]) << 8 | static_cast<uint8_t>(iso[1]));
  return StreamLanguageName(dvd::LcidFromIsoLanguage(code));
}

// The list always has state.count names, since the dialog's answer is used as a stream index.
// `streams` may be shorter; the places it lacks get the name for an unknown language.
template <typename Info>
StreamList NamesOf(const dvd::StreamState& state, const std::vector<Info>& streams) {
  StreamList list;
  for (int i = 0; i < state.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    list.names << LanguageOf(at < streams.size() ? streams[at].language : std::string());
  }
  // A current stream at or beyond the count has no entry in the list, so it is given as -1.
  list.current = state.current < state.count ? state.current : -1;
  return list;
}

// The parental tables are kept per country: two ISO 3166 letters, high byte
// first.
uint16_t UserCountry() {
  // "US" gives 0x5553. A territory without a two-letter code gives 0.
  const QString code = QLocale::territoryToCode(QLocale::system().territory());
  if (code.size() != 2) return 0;
  return static_cast<uint16_t>(code.at(0).toLatin1() << 8 | code.at(1).toLatin1());
}

}  // namespace

// The asker's methods pass straight on to the modal dialogs. The runner sees only the
// DvdDialogAsker interface, so another asker can answer without showing a window.
std::optional<SubpictureChoice> ModalDialogAsker::SubpictureStream(QWidget* owner, const StreamList& streams,
                                                                   bool shown) {
  return AskSubpictureStream(owner, streams, shown);
}
std::optional<int> ModalDialogAsker::AudioStream(QWidget* owner, const StreamList& streams) {
  return AskAudioStream(owner, streams);
}
std::optional<int> ModalDialogAsker::Angle(QWidget* owner, int count, int current) {
  return AskAngle(owner, count, current);
}
std::optional<int> ModalDialogAsker::Chapter(QWidget* owner, int chapters) {
  return AskChapter(owner, 1, chapters);
}
std::optional<std::pair<int, int>> ModalDialogAsker::TitleAndChapter(QWidget* owner, int titles,
                                                                     std::function<int(int)> chaptersOf) {
  return AskTitleAndChapter(owner, 1, 1, titles, std::move(chaptersOf));
}
std::optional<DvdTimeCode> ModalDialogAsker::Time(QWidget* owner, DvdTimeCode current, int titleSeconds) {
  return AskTime(owner, current, titleSeconds);
}
std::optional<uint32_t> ModalDialogAsker::KaraokeMode(QWidget* owner, const dvd::KaraokeAttributes& karaoke,
                                                      uint32_t mode) {
  return AskKaraokeMode(owner, karaoke, mode);
}
std::optional<int> ModalDialogAsker::ParentalLevel(QWidget* owner, int current) {
  return AskParentalLevel(owner, current);
}

// `info` may be null. The country is read once here, so a later change of the system locale has no
// effect on this runner.
CDvdDialogRunner::CDvdDialogRunner(dvd::Navigator& navigator, const dvd::DiscInfo* info, DvdDialogHost& host,
                                   std::unique_ptr<DvdDialogAsker> asker)
    : navigator_(navigator), info_(info), host_(host), asker_(std::move(asker)), country_(UserCountry()) {}

dvd::InfoMessage ParentalLevelTooLowMessage() {
  return {"Player parental level is set lower than the lowest parental\nlevel available in this DVD-Video "
          "content.\nCannot playback this DVD-Video disc.",
          "Error"};
}

// Without disc information there are no parental tables to consult, and every title is allowed.
bool CDvdDialogRunner::TitleAllowed(int title) const {
  return !info_ || dvd::TitleAllowedAtLevel(*info_, title, parentalLevel_, country_);
}

// Shows the message itself when it refuses, so callers ask it last, after the answer has proved
// valid.
bool CDvdDialogRunner::PlayAllowed(int title) {
  if (TitleAllowed(title)) return true;
  Show(ParentalLevelTooLowMessage());
  return false;
}

// True means the command is one of these, not that something changed: a cancelled dialog or a
// handler that returned early also gives true.
bool CDvdDialogRunner::Run(int command) {
  switch (command) {
    case kCmdSubpictureStream: ChooseSubpictureStream(); return true;
    case kCmdAudioStream: ChooseAudioStream(); return true;
    case kCmdParentalLevels: ChooseParentalLevel(); return true;
    case kCmdAngle: ChooseAngle(); return true;
    case kCmdPlayChapter: PlayChapter(); return true;
    case kCmdPlayAtTime: PlayAtTime(); return true;
    case kCmdPlayChapterInTitle: PlayChapterInTitle(); return true;
    case kCmdTextInfo: Show(TextInfo()); return true;
    case kCmdAudioAttributes: Show(AudioAttributesView()); return true;
    case kCmdVideoAttributes: Show(VideoAttributesView()); return true;
    case kCmdSubpictureAttributes: Show(SubpictureAttributesView()); return true;
    case kCmdKaraoke: MixKaraoke(); return true;
    default: return false;
  }
}

void CDvdDialogRunner::Show(const dvd::InfoMessage& message) {
  host_.ShowMessage(QString::fromStdString(message.text), QString::fromStdString(message.caption));
}

// Only a prohibited operation is reported to the user; any other status passes silently.
void CDvdDialogRunner::Apply(NavStatus status) {
  if (status == NavStatus::kInhibited) host_.OperationProhibited();
}

void CDvdDialogRunner::ChooseSubpictureStream() {
  if (host_.PlayerState() == 0) return;
  const dvd::StreamState state = navigator_.Subpictures();
  const auto choice =
      asker_->SubpictureStream(host_.DialogOwner(), NamesOf(state, navigator_.SubpictureStreams()), state.shown);
  if (!choice) return;
  // Choosing a stream may switch the display on: the box decides last.
  if (choice->stream >= 0 && choice->stream < state.count && choice->stream != state.current)
    Apply(navigator_.SelectSubpictureStream(choice->stream));
  // Done even when the stream stays the same, since the user may have changed only the box.
  Apply(navigator_.SetSubpicturesShown(choice->shown));
}

void CDvdDialogRunner::ChooseAudioStream() {
  if (host_.PlayerState() == 0) return;
  const dvd::StreamState state = navigator_.Audio();
  const auto stream = asker_->AudioStream(host_.DialogOwner(), NamesOf(state, navigator_.AudioStreams()));
  // Streams count from 0, so the last valid answer is count - 1. Choosing the current stream again
  // sends nothing to the navigator.
  if (stream && *stream >= 0 && *stream < state.count && *stream != state.current)
    Apply(navigator_.SelectAudioStream(*stream));
}

void CDvdDialogRunner::ChooseAngle() {
  if (host_.PlayerState() == 0) return;
  const dvd::StreamState state = navigator_.Angles();
  // With a single angle there is nothing to choose, so no dialog opens.
  if (state.count <= 1) return;
  const auto angle = asker_->Angle(host_.DialogOwner(), state.count, state.current);
  // Angles count from 1, unlike streams, so `count` itself is a valid answer.
  if (angle && *angle >= 1 && *angle <= state.count && *angle != state.current)
    Apply(navigator_.SelectAngle(*angle));
}

void CDvdDialogRunner::PlayChapter() {
  if (host_.PlayerState() == 0) return;
  const dvd::PlaybackPosition where = navigator_.Position();
  // The host's shown title goes first. Failing that, the navigator's title counts only in the
  // title domain; elsewhere 0 leads to the return below, before any dialog.
  const int title = host_.ShownTitle().value_or(where.domain == dvd::Domain::Title ? where.title : 0);
  const int chapters = title >= 1 ? navigator_.ChapterCount(title) : 0;
  if (chapters < 1) return;
  const auto chapter = asker_->Chapter(host_.DialogOwner(), chapters);
  if (chapter && CheckChapter(*chapter, chapters).isEmpty() && PlayAllowed(title))
    host_.PlayChapterInTitle(title, *chapter);
}

void CDvdDialogRunner::PlayChapterInTitle() {
  if (host_.PlayerState() == 0) return;
  const int titles = navigator_.TitleCount();
  if (titles < 1) return;
  // One function serves both the dialog and the check after it, so both go by the navigator's
  // chapter counts. It captures `this` and must not outlive the runner.
  auto chaptersOf = [this](int title) { return navigator_.ChapterCount(title); };
  const auto place = asker_->TitleAndChapter(host_.DialogOwner(), titles, chaptersOf);
  if (place && CheckTitleAndChapter(place->first, place->second, titles, chaptersOf).isEmpty() &&
      PlayAllowed(place->first))
    host_.PlayChapterInTitle(place->first, place->second);
}

void CDvdDialogRunner::PlayAtTime() {
  if (host_.PlayerState() == 0) return;
  const dvd::PlaybackPosition where = navigator_.Position();
  // A time search moves inside the title being played.
  const int title = host_.ShownTitle().value_or(where.domain == dvd::Domain::Title ? where.title : 0);
  if (title < 1) return;
  const int64_t elapsed = where.time90k / 90000;
  // The host's shown time goes first; otherwise the position, in 90 kHz ticks, is split up.
  // 330750000 ticks are 3675 seconds, which gives 1:01:15 with frame 0.
  const DvdTimeCode now = host_.ShownTime().value_or(DvdTimeCode{
      static_cast<int>(elapsed / 3600), static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60), 0});
  // The length is known for the title the navigator is in (0: unknown).
  const int titleSeconds = where.title == title ? static_cast<int>(where.length90k / 90000) : 0;
  const auto time = asker_->Time(host_.DialogOwner(), now, titleSeconds);
  if (time && CheckTime(time->hours, time->minutes, time->seconds, titleSeconds).isEmpty())
    host_.PlayAtTime(time->hours, time->minutes, time->seconds, time->frames);
}

void CDvdDialogRunner::MixKaraoke() {
  const dvd::PlaybackPosition where = navigator_.Position();
  const int stream = navigator_.Audio().current;
  const std::optional<dvd::AudioAttributes> audio =
      info_ ? info_->Audio(where, stream) : std::optional<dvd::AudioAttributes>();
  const std::optional<dvd::KaraokeAttributes> karaoke =
      info_ ? info_->Karaoke(where, stream) : std::optional<dvd::KaraokeAttributes>();
  // Past this point both `audio` and `karaoke` are dereferenced, so KaraokeUnavailable() has to
  // give a reason whenever either is missing.
  if (const auto why = KaraokeUnavailable(audio ? &*audio : nullptr, karaoke ? &*karaoke : nullptr)) {
    Show(*why);
    return;
  }
  // Asked before the dialog opens, so the user does not pick a mode the disc forbids at this
  // point.
  if (!navigator_.Allows(dvd::UserOp::KaraokeModeChange)) {
    host_.OperationProhibited();
    return;
  }
  const auto mode = asker_->KaraokeMode(host_.DialogOwner(), *karaoke, karaokeMode_);
  if (!mode) return;
  // Mode 0 sends an empty matrix instead of a computed one.
  if (!host_.SetAudioMix(*mode ? KaraokeMixMatrix(*mode, audio->channels) : std::vector<std::vector<float>>{})) {
    Show(KaraokeModeFailedMessage());
    return;
  }
  // Stored only once the host has taken the mix, so after a failure the next dialog still starts
  // from the last mode that worked.
  karaokeMode_ = *mode;
}

void CDvdDialogRunner::ChooseParentalLevel() {
  if (const auto refused = ParentalLevelsRefused(host_.PlayerState())) {
    Show(*refused);
    return;
  }
  // The level is only stored here and nothing is sent to the navigator; it counts the next time
  // TitleAllowed() is asked.
  if (const auto level = asker_->ParentalLevel(host_.DialogOwner(), parentalLevel_)) parentalLevel_ = *level;
}

dvd::InfoMessage CDvdDialogRunner::TextInfo() const {
  return dvd::TextInfoMessage(info_ ? info_->Text() : dvd::DiscText{});
}

dvd::InfoMessage CDvdDialogRunner::AudioAttributesView() const {
  const dvd::PlaybackPosition where = navigator_.Position();
  const int stream = navigator_.Audio().current;
  const auto audio = info_ ? info_->Audio(where, stream) : std::nullopt;
  if (!audio) return dvd::AudioAttributesFailedMessage();
  // Needs no null test on info_: `audio` can hold a value only when info_ is set.
  const auto karaoke = info_->Karaoke(where, stream);
  return dvd::AudioAttributesMessage(*audio, karaoke ? &*karaoke : nullptr);
}

dvd::InfoMessage CDvdDialogRunner::VideoAttributesView() const {
  const auto video = info_ ? info_->Video(navigator_.Position()) : std::nullopt;
  return video ? dvd::VideoAttributesMessage(*video) : dvd::VideoAttributesFailedMessage();
}

// Looks up the navigator's current subpicture stream at its present position; no disc information
// and no attributes found end in the same failure message.
dvd::InfoMessage CDvdDialogRunner::SubpictureAttributesView() const {
  const auto subpicture = info_ ? info_->Subpicture(navigator_.Position(), navigator_.Subpictures().current)
                                : std::nullopt;
  return subpicture ? dvd::SubpictureAttributesMessage(*subpicture) : dvd::SubpictureAttributesFailedMessage();
}

}  // namespace solvanta
