// The GStreamer plugin that carries the "kovalmo" element.
#include <gst/gst.h>

#include "filter/gst/kovalmo_element.h"

// A FALSE from registration makes GStreamer fail the plugin load.
static gboolean plugin_init(GstPlugin* plugin) { return gst_kovalmo_register(plugin); }

// The name kovalmo must match the file libgstkovalmo.so, because GStreamer derives the descriptor
// symbol from the file name.
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, kovalmo,
                  "MPEG-2 video decoder for plain streams and DVD packs", plugin_init,
                  KOVALMO_VERSION, "unknown", "Solvanta", "https://example.invalid/solvanta")
