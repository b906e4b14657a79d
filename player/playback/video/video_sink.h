#pragma once
// The pipeline's video sink: an app sink named "Video Renderer" that accepts
// YUY2 and I420 and puts every picture (the preroll picture too) into a
// mailbox, without copying it and without waiting for the UI thread.
#include <memory>

typedef struct _GstElement GstElement;

namespace solvanta {

class PictureMailbox;

// A new sink with a floating reference; it keeps the mailbox alive as long
// as it lives.
GstElement* CreatePictureSink(std::shared_ptr<PictureMailbox> mailbox);

}  // namespace solvanta
