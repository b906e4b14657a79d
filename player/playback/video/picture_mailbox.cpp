#include "player/playback/video/picture_mailbox.h"

#include <QCoreApplication>

namespace solvanta {

QEvent::Type PictureMailbox::WakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PictureMailbox::Put(std::shared_ptr<const VideoPicture> picture) {
  std::shared_ptr<const VideoPicture> replaced;
  std::lock_guard guard(lock_);
  // Declared before the guard, the replaced picture is released after the
  // lock: its last reference hands the buffer back to the decoder's pool.
  replaced = std::exchange(newest_, std::move(picture));
  if (!receiver_ || wakePending_) return;
  wakePending_ = true;
  QCoreApplication::postEvent(receiver_, new QEvent(WakeEventType()));
}

void PictureMailbox::Post(QEvent::Type type) {
  std::lock_guard guard(lock_);
  if (receiver_) QCoreApplication::postEvent(receiver_, new QEvent(type));
}

std::shared_ptr<const VideoPicture> PictureMailbox::Take() {
  std::lock_guard guard(lock_);
  wakePending_ = false;
  return std::move(newest_);
}

void PictureMailbox::Detach() {
  std::lock_guard guard(lock_);
  receiver_ = nullptr;
  newest_.reset();
}

}  // namespace solvanta
