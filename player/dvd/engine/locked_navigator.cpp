/*
 * Forwards the Navigator interface to the navigator inside, holding one mutex for the length of a
 * single call. The lock does not span calls: between two of them the other thread can move the
 * disc position or replace the navigator, so a pair such as Position followed by ChapterCount may
 * describe different moments. The mutex is not recursive, so nothing the inner navigator does
 * during a call may come back into this object on the same thread. Replace and Restart are the two
 * that do more than forward.
 */
#include "player/dvd/engine/locked_navigator.h"

namespace solvanta::dvd {

std::unique_ptr<Navigator> LockedNavigator::Replace(std::unique_ptr<Navigator> inner) {
  // Swapping under the lock waits for a call in progress to end, so no thread is left inside the
  // old navigator. The old one leaves as the return value and is destroyed by the caller after the
  // lock is released. The new one must not be null, since With dereferences it unchecked.
  std::lock_guard guard(lock_);
  std::swap(inner_, inner);
  return inner;
}

bool LockedNavigator::NextBlock(uint8_t* buffer, NavEvent& event) {
  // The lock is held for the whole read, so a user command issued meanwhile waits until this block
  // is done.
  return With([&](Navigator& n) { return n.NextBlock(buffer, event); });
}
std::string LockedNavigator::LastError() const {
  // With is const and the mutex mutable, so const queries lock too; the lambda still gets a
  // non-const Navigator because the constness of a unique_ptr does not reach its target.
  return With([](Navigator& n) { return n.LastError(); });
}
void LockedNavigator::SetShownNavPack(const uint8_t* navPack) {
  With([&](Navigator& n) {
    n.SetShownNavPack(navPack);
    return 0;
  });
}

NavStatus LockedNavigator::PlayTitle(int title) {
  return With([&](Navigator& n) { return n.PlayTitle(title); });
}
NavStatus LockedNavigator::PlayChapter(int title, int chapter) {
  return With([&](Navigator& n) { return n.PlayChapter(title, chapter); });
}
NavStatus LockedNavigator::PlayAtTime(int64_t time90k) {
  return With([&](Navigator& n) { return n.PlayAtTime(time90k); });
}
NavStatus LockedNavigator::PlayProgram(int title, int programChain, int program) {
  return With([&](Navigator& n) { return n.PlayProgram(title, programChain, program); });
}
NavStatus LockedNavigator::NextChapter() {
  return With([](Navigator& n) { return n.NextChapter(); });
}
NavStatus LockedNavigator::PreviousChapter() {
  return With([](Navigator& n) { return n.PreviousChapter(); });
}
NavStatus LockedNavigator::ShowMenu(Menu menu) {
  return With([&](Navigator& n) { return n.ShowMenu(menu); });
}
NavStatus LockedNavigator::Resume() {
  return With([](Navigator& n) { return n.Resume(); });
}
NavStatus LockedNavigator::StillSkip() {
  return With([](Navigator& n) { return n.StillSkip(); });
}
NavStatus LockedNavigator::WaitSkip() {
  return With([](Navigator& n) { return n.WaitSkip(); });
}
NavStatus LockedNavigator::Restart() {
  const NavStatus status = With([](Navigator& n) { return n.Restart(); });
  // The handler runs after the lock is released, so it may call this navigator without
  // deadlocking, and before Restart returns, so before its caller can read the next block. It runs
  // whatever the status was. onRestart_ itself is read without the lock, hence the rule that it is
  // set before reading starts.
  if (onRestart_) onRestart_();
  return status;
}
NavStatus LockedNavigator::JumpToVobu(int32_t relativeSectors) {
  return With([&](Navigator& n) { return n.JumpToVobu(relativeSectors); });
}

NavStatus LockedNavigator::SelectButton(Direction direction) {
  return With([&](Navigator& n) { return n.SelectButton(direction); });
}
NavStatus LockedNavigator::SelectButton(int button) {
  return With([&](Navigator& n) { return n.SelectButton(button); });
}
NavStatus LockedNavigator::ActivateButton() {
  return With([](Navigator& n) { return n.ActivateButton(); });
}
NavStatus LockedNavigator::SelectButtonAt(int x, int y) {
  return With([&](Navigator& n) { return n.SelectButtonAt(x, y); });
}
NavStatus LockedNavigator::ActivateButtonAt(int x, int y) {
  return With([&](Navigator& n) { return n.ActivateButtonAt(x, y); });
}
int LockedNavigator::CurrentButton() const {
  return With([](Navigator& n) { return n.CurrentButton(); });
}

NavStatus LockedNavigator::SelectAngle(int angle) {
  return With([&](Navigator& n) { return n.SelectAngle(angle); });
}
NavStatus LockedNavigator::SelectAudioStream(int stream) {
  return With([&](Navigator& n) { return n.SelectAudioStream(stream); });
}
NavStatus LockedNavigator::SelectSubpictureStream(int stream) {
  return With([&](Navigator& n) { return n.SelectSubpictureStream(stream); });
}
NavStatus LockedNavigator::SetSubpicturesShown(bool shown) {
  return With([&](Navigator& n) { return n.SetSubpicturesShown(shown); });
}

StreamState LockedNavigator::Audio() const {
  return With([](Navigator& n) { return n.Audio(); });
}
StreamState LockedNavigator::Subpictures() const {
  return With([](Navigator& n) { return n.Subpictures(); });
}
StreamState LockedNavigator::Angles() const {
  return With([](Navigator& n) { return n.Angles(); });
}
std::vector<AudioStreamInfo> LockedNavigator::AudioStreams() const {
  return With([](Navigator& n) { return n.AudioStreams(); });
}
std::vector<SubpictureStreamInfo> LockedNavigator::SubpictureStreams() const {
  return With([](Navigator& n) { return n.SubpictureStreams(); });
}

int LockedNavigator::TitleCount() const {
  return With([](Navigator& n) { return n.TitleCount(); });
}
int LockedNavigator::ChapterCount(int title) const {
  return With([&](Navigator& n) { return n.ChapterCount(title); });
}
PlaybackPosition LockedNavigator::Position() const {
  // The position is a snapshot: the reading task may have moved on by the time the caller looks at
  // it.
  return With([](Navigator& n) { return n.Position(); });
}
uint8_t LockedNavigator::DiscRegions() const {
  return With([](Navigator& n) { return n.DiscRegions(); });
}
UserOpMask LockedNavigator::ForbiddenOps() const {
  return With([](Navigator& n) { return n.ForbiddenOps(); });
}

}  // namespace solvanta::dvd
