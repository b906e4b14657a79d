#include "player/playback/video/video_sink.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "player/playback/video/picture_mailbox.h"

namespace solvanta {
namespace {

// Buffers the sink asks the decoder to allocate beyond its own needs: one
// picture in the mailbox, one on screen, one the sink holds while prerolled.
constexpr guint kPicturesHeld = 3;
// How late a picture may come and still be shown. Handing a picture to the
// window costs next to nothing (the window draws the newest one it has), so
// a picture a frame or two late is shown rather than lost; later ones are
// dropped. Lateness is reported upstream either way, and a decoder that
// stays behind skips pictures to catch up.
constexpr gint64 kMaxLateness = 100 * GST_MSECOND;

void DeleteMailbox(gpointer data) { delete static_cast<std::shared_ptr<PictureMailbox>*>(data); }

GstFlowReturn Deliver(GstSample* sample, gpointer data) {
  if (!sample) return GST_FLOW_ERROR;
  auto& mailbox = *static_cast<std::shared_ptr<PictureMailbox>*>(data);
  // Pictures in a format the window cannot draw are skipped, not fatal.
  if (auto picture = VideoPicture::FromSample(sample)) mailbox->Put(std::move(picture));
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstFlowReturn OnPreroll(GstAppSink* sink, gpointer data) {
  return Deliver(gst_app_sink_pull_preroll(sink), data);
}

GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
  return Deliver(gst_app_sink_pull_sample(sink), data);
}

// Answers the decoder's allocation query: pictures may carry their own
// strides, and the decoder's pool must cover what the window holds on to.
GstPadProbeReturn OnQuery(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
  if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gst_query_parse_allocation(query, &caps, nullptr);
  GstVideoInfo videoInfo;
  if (!caps || !gst_video_info_from_caps(&videoInfo, caps)) return GST_PAD_PROBE_OK;
  gst_query_add_allocation_pool(query, nullptr, static_cast<guint>(GST_VIDEO_INFO_SIZE(&videoInfo)),
                                kPicturesHeld, 0);
  gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return GST_PAD_PROBE_HANDLED;
}

}  // namespace

GstElement* CreatePictureSink(std::shared_ptr<PictureMailbox> mailbox) {
  GstElement* element = gst_element_factory_make("appsink", "Video Renderer");
  if (!element) return nullptr;
  GstCaps* caps = gst_caps_from_string("video/x-raw, format=(string){ YUY2, I420 }");
  // A video sink's timing: pictures shown on the clock, lateness reported
  // upstream so the decoder can skip, hopelessly late ones dropped.
  g_object_set(element, "caps", caps, "sync", TRUE, "qos", TRUE, "max-lateness", kMaxLateness,
               "enable-last-sample", FALSE, "max-buffers", 1u, "drop", FALSE, nullptr);
  gst_caps_unref(caps);

  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = OnPreroll;
  callbacks.new_sample = OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(element), &callbacks,
                             new std::shared_ptr<PictureMailbox>(std::move(mailbox)), DeleteMailbox);

  GstPad* pad = gst_element_get_static_pad(element, "sink");
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, OnQuery, nullptr, nullptr);
  gst_object_unref(pad);
  return element;
}

}  // namespace solvanta
