/*
 * Adapts a DvdPipeline to the DvdGraph interface. Volume and balance are kept here in the player's
 * integer units and converted on the way down, so the getters answer from the stored values
 * without asking the pipeline. Errors travel the other way: a synchronous bus handler passes their
 * text to onError_ on whichever thread posted the message, with errorLock_ guarding the handler
 * against being exchanged meanwhile.
 */
#include "player/dvd/engine/pipeline_graph.h"

#include <gst/audio/streamvolume.h>

#include <algorithm>

namespace solvanta::dvd {

// Levels are hundredths of a decibel: -2000 is -20 dB, a linear gain of 0.1, and anything above 0
// gives 1.0. The bottom level is handled apart because -100 dB would convert to a tiny gain
// instead of true silence.
double GainForLevel(int level) {
  if (level <= -10000) return 0.0;
  return gst_stream_volume_convert_volume(GST_STREAM_VOLUME_FORMAT_DB, GST_STREAM_VOLUME_FORMAT_LINEAR,
                                          std::min(level, 0) / 100.0);
}

PipelineGraph::PipelineGraph(std::unique_ptr<DvdPipeline> pipeline) : pipeline_(std::move(pipeline)) {
  // The lookup returns a reference of our own, released in the destructor, or null if there is no
  // such element.
  videoQueue_ = gst_bin_get_by_name(GST_BIN(pipeline_->pipeline()), "video-queue");
  GstBus* bus = gst_element_get_bus(pipeline_->pipeline());
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
          auto* self = static_cast<PipelineGraph*>(data);
          GError* error = nullptr;
          gst_message_parse_error(message, &error, nullptr);
          const std::string text = error && error->message ? error->message : "unknown error";
          if (error) g_error_free(error);
          // The lock is held during the callback, so SetErrorHandler returns only when no call to
          // the old handler is running. The callback must not call SetErrorHandler itself, or it
          // would deadlock.
          std::lock_guard guard(self->errorLock_);
          if (self->onError_) self->onError_(text);
        }
        // Nobody polls this bus: what is not handled here is dropped.
        return GST_BUS_DROP;
      },
      this, nullptr);
  gst_object_unref(bus);
}

PipelineGraph::~PipelineGraph() {
  // The pipeline ends (its threads with it) before the handler goes.
  GstBus* bus = gst_element_get_bus(pipeline_->pipeline());
  if (videoQueue_) gst_object_unref(videoQueue_);
  pipeline_.reset();
  // The bus reference taken above keeps the bus alive after the pipeline has gone, so the handler
  // can still be removed from it.
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
}

void PipelineGraph::SetErrorHandler(std::function<void(const std::string&)> onError) {
  std::lock_guard guard(errorLock_);
  onError_ = std::move(onError);
}

bool PipelineGraph::StepFrame() {
  // The pause before a step completes asynchronously: a step only works
  // once the pipeline is paused.
  gst_element_get_state(pipeline_->pipeline(), nullptr, nullptr, 500 * GST_MSECOND);
  return pipeline_->StepFrame();
}

bool PipelineGraph::GetVolume(int* level) const {
  *level = volume_;
  return true;
}

bool PipelineGraph::SetVolume(int level) {
  // The clamped value is what GetVolume reports later: 300 is stored as 0.
  volume_ = std::clamp(level, -10000, 0);
  pipeline_->SetVolume(GainForLevel(volume_));
  return true;
}

bool PipelineGraph::GetBalance(int* balance) const {
  *balance = balance_;
  return true;
}

bool PipelineGraph::SetBalance(int balance) {
  balance_ = std::clamp(balance, -10000, 10000);
  // Maps to -1.0..1.0, so 5000 becomes 0.5.
  pipeline_->SetBalance(balance_ / 10000.0);
  return true;
}

bool PipelineGraph::SetChannelMix(const std::vector<std::vector<float>>& matrix) {
  pipeline_->SetChannelMix(matrix);
  return true;
}

GstElement* PipelineGraph::Decoder() const {
  // The caller owns the returned reference and must unref it; null when the element is not found.
  return gst_bin_get_by_name(GST_BIN(pipeline_->pipeline()), "kovalmo");
}

bool PipelineGraph::HasColourControls() const {
  GstElement* decoder = Decoder();
  if (!decoder) return false;
  const bool has = g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "brightness") != nullptr;
  gst_object_unref(decoder);
  return has;
}

bool PipelineGraph::SetBrightness(int brightness) {
  GstElement* decoder = Decoder();
  if (!decoder) return false;
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "brightness");
  const GParamSpecInt* range = spec && G_IS_PARAM_SPEC_INT(spec) ? G_PARAM_SPEC_INT(spec) : nullptr;
  if (range) {
    // 0..10000 onto the decoder's own range.
    const double scaled = range->minimum + (range->maximum - range->minimum) * std::clamp(brightness, 0, 10000) / 10000.0;
    // With a decoder range of -100..100, a brightness of 7500 gives -100 + 200 * 0.75 = 50. The
    // cast drops any fraction.
    g_object_set(decoder, "brightness", static_cast<gint>(scaled), nullptr);
  }
  gst_object_unref(decoder);
  return range != nullptr;
}

int64_t PipelineGraph::PresentationDelayMs() const {
  // The packs waiting before Kovalmo are what the navigator has read but
  // not yet shown; the decoder holds only a picture or two more.
  if (!videoQueue_) return 0;
  guint64 level = 0;
  g_object_get(videoQueue_, "current-level-time", &level, nullptr);
  // The queue level is in nanoseconds: 1500000000 gives 1500.
  return static_cast<int64_t>(level / GST_MSECOND);
}

std::optional<QSize> PipelineGraph::VideoSize() const {
  const auto [width, height] = pipeline_->VideoSize();
  if (width <= 0 || height <= 0) return std::nullopt;
  return QSize(width, height);
}

}  // namespace solvanta::dvd
