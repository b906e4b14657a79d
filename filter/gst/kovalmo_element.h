// The "kovalmo" element: CDecoderFilter hosted in GStreamer, one pad per pin.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_KOVALMO (gst_kovalmo_get_type())
G_DECLARE_FINAL_TYPE(GstKovalmo, gst_kovalmo, GST, KOVALMO, GstElement)

// Registers the element with `plugin` at a rank above the stock MPEG-2
// decoders.
gboolean gst_kovalmo_register(GstPlugin* plugin);

G_END_DECLS
