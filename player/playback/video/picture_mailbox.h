#pragma once
// The hand-over of pictures from the streaming thread to the UI thread. The
// streaming thread puts each new picture in and never waits for the UI; only
// the newest picture is kept, and the receiver gets one wake-up event per
// batch of pictures. The receiver detaches before it goes away, after which
// pictures are still taken in (and dropped) without any event.
#include <QEvent>
#include <QObject>
#include <memory>
#include <mutex>

#include "player/playback/video/video_picture.h"

namespace solvanta {

class PictureMailbox {
 public:
  static QEvent::Type WakeEventType();

  explicit PictureMailbox(QObject* receiver) : receiver_(receiver) {}

  // Any thread.
  void Put(std::shared_ptr<const VideoPicture> picture);
  // Posts an event of `type` to the receiver unless detached. Any thread.
  void Post(QEvent::Type type);
  // UI thread: the newest picture since the last call, or nothing new.
  std::shared_ptr<const VideoPicture> Take();
  void Detach();

 private:
  std::mutex lock_;
  QObject* receiver_;
  std::shared_ptr<const VideoPicture> newest_;
  bool wakePending_ = false;
};

}  // namespace solvanta
