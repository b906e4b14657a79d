#include "player/dvd/captions/line21_element.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "player/dvd/captions/caption_markup.h"
#include "player/dvd/captions/cea608_decoder.h"
#include "player/dvd/captions/dvd_caption_data.h"

namespace {

using solvanta::captions::BytePair;

// Line 21 carries one byte pair per field 1, i.e. per NTSC frame.
constexpr double kPairsPerSecond = 30000.0 / 1001.0;
// Pairs wait for their pictures, but never more than about three seconds'
// worth (a disc whose blocks outrun its pictures, or pictures that stand).
constexpr size_t kMaxPending = 90;

// Decoder state shared by the caption pad (Kovalmo's streaming thread) and
// the video pad (the same thread in the DVD pipeline, any in general).
struct Captions {
  std::mutex lock;
  solvanta::captions::Cea608Decoder decoder;
  std::deque<BytePair> pending;
  double owed = 0;                                 // pairs due by the pictures that passed
  GstClockTime lastPicture = GST_CLOCK_TIME_NONE;  // time stamp of the last picture
  std::string markup;                              // what the overlay shows
  std::atomic<bool> on{false};
  GstElement* overlay = nullptr;  // owned by the bin
};

}  // namespace

struct GstSolvantaLine21Dec {
  GstBin parent;
  GstPad* line21;
  Captions* captions;
};
struct GstSolvantaLine21DecClass {
  GstBinClass parent_class;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(GstSolvantaLine21Dec, gst_solvanta_line21_dec, GST_TYPE_BIN)
#pragma GCC diagnostic pop

namespace {

GstSolvantaLine21Dec* Self(gpointer object) { return reinterpret_cast<GstSolvantaLine21Dec*>(object); }

enum Property { kPropertyNone, kPropertyService };

// Under c.lock: hands the decoder's screen to the overlay when it changed.
void ShowScreen(Captions& c) {
  std::string markup = solvanta::captions::CaptionMarkup(c.decoder.Displayed());
  if (markup == c.markup) return;
  c.markup = std::move(markup);
  g_object_set(c.overlay, "text", c.markup.c_str(), nullptr);
}

void DecodePairs(Captions& c, size_t count) {
  bool changed = false;
  for (size_t i = 0; i < count && !c.pending.empty(); ++i) {
    const BytePair pair = c.pending.front();
    c.pending.pop_front();
    changed = c.decoder.Decode(pair.first, pair.second) || changed;
  }
  if (changed) ShowScreen(c);
}

void ResetCaptions(Captions& c) {
  std::lock_guard guard(c.lock);
  c.pending.clear();
  c.owed = 0;
  c.lastPicture = GST_CLOCK_TIME_NONE;
  c.decoder.Reset();
  ShowScreen(c);
}

GstFlowReturn Line21Chain(GstPad*, GstObject* parent, GstBuffer* buffer) {
  Captions& c = *Self(parent)->captions;
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    const std::vector<BytePair> pairs = solvanta::captions::FieldOnePairs({map.data, map.size});
    gst_buffer_unmap(buffer, &map);
    std::lock_guard guard(c.lock);
    c.pending.insert(c.pending.end(), pairs.begin(), pairs.end());
    // With the service off nothing paces the pairs: the screen is kept up
    // to date so that captions turned on show what is being said.
    const size_t now = c.on ? (c.pending.size() > kMaxPending ? c.pending.size() - kMaxPending : 0) : c.pending.size();
    DecodePairs(c, now);
  }
  gst_buffer_unref(buffer);
  return GST_FLOW_OK;
}

gboolean Line21Event(GstPad*, GstObject*, GstEvent* event) {
  // The caption data has no times, segments or end of its own to pass on.
  gst_event_unref(event);
  return TRUE;
}

// The caption pairs of each block are spread over the pictures that follow
// it, by the time each picture stands.
GstPadProbeReturn VideoProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
  Captions& c = *static_cast<Captions*>(data);
  if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
    if (!c.on) return GST_PAD_PROBE_OK;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard guard(c.lock);
    // The time from the last picture counts, so that pictures the decoder
    // skipped when late still move the captions on; else this one's length.
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    GstClockTime span = GST_BUFFER_DURATION(buffer);
    if (GST_CLOCK_TIME_IS_VALID(pts) && GST_CLOCK_TIME_IS_VALID(c.lastPicture) && pts > c.lastPicture &&
        pts - c.lastPicture < GST_SECOND)
      span = pts - c.lastPicture;
    if (GST_CLOCK_TIME_IS_VALID(pts)) c.lastPicture = pts;
    c.owed += GST_CLOCK_TIME_IS_VALID(span) && span > 0
                  ? static_cast<double>(span) * kPairsPerSecond / static_cast<double>(GST_SECOND)
                  : 1.0;
    const auto due = static_cast<size_t>(c.owed);
    c.owed -= static_cast<double>(due);
    DecodePairs(c, due);
    if (c.pending.empty()) c.owed = 0;
    return GST_PAD_PROBE_OK;
  }
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
    // A jump: what was on screen belongs to the place left.
    ResetCaptions(c);
  } else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    int width = 0, height = 0;
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    if (s && gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height) && width > 0 &&
        height > 0) {
      // Fifteen rows fill about 80 % of the height, 34 columns at most
      // 90 % of the width (a monospaced cell is about 0.6 of the size
      // wide, a line about 1.17 of it high).
      const double size = std::min(height * 0.8 / solvanta::captions::kCaptionRows / 1.17,
                                   width * 0.9 / solvanta::captions::kMarkupColumns / 0.6);
      char font[64];
      std::snprintf(font, sizeof font, "DejaVu Sans Mono, Monospace %dpx", std::max(6, static_cast<int>(size)));
      g_object_set(c.overlay, "font-desc", font, nullptr);
    }
  }
  return GST_PAD_PROBE_OK;
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(gst_solvanta_line21_dec_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) ResetCaptions(*Self(element)->captions);
  return result;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id != kPropertyService) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  Captions& c = *Self(object)->captions;
  const bool on = g_value_get_boolean(value);
  std::lock_guard guard(c.lock);
  c.on = on;
  g_object_set(c.overlay, "silent", on ? FALSE : TRUE, nullptr);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id != kPropertyService) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  g_value_set_boolean(value, Self(object)->captions->on ? TRUE : FALSE);
}

void Finalize(GObject* object) {
  delete Self(object)->captions;
  G_OBJECT_CLASS(gst_solvanta_line21_dec_parent_class)->finalize(object);
}

GstStaticPadTemplate line21Template = GST_STATIC_PAD_TEMPLATE("line21_sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                                                              GST_STATIC_CAPS("closedcaption/x-mpeg-cc-userdata"));
GstStaticPadTemplate videoSinkTemplate =
    GST_STATIC_PAD_TEMPLATE("video_sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));

}  // namespace

static void gst_solvanta_line21_dec_class_init(GstSolvantaLine21DecClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = Finalize;
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  g_object_class_install_property(
      object, kPropertyService,
      g_param_spec_boolean(solvanta::captions::kLine21ServiceProperty, "Service on", "Draw the captions", FALSE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = ChangeState;
  gst_element_class_set_static_metadata(
      element, solvanta::captions::kLine21DecoderLongName, "Filter/Editor/Video/ClosedCaption",
      "Draws EIA-608 captions (CC1) of DVD caption user data on the video", "Solvanta");
  gst_element_class_add_static_pad_template(element, &line21Template);
  gst_element_class_add_static_pad_template(element, &videoSinkTemplate);
  gst_element_class_add_static_pad_template(element, &srcTemplate);
}

static void gst_solvanta_line21_dec_init(GstSolvantaLine21Dec* self) {
  self->captions = new Captions;
  Captions& c = *self->captions;
  c.overlay = gst_element_factory_make("textoverlay", "caption-overlay");
  // The markup keeps every row in its place: the block of fifteen lines is
  // centred and no line is wrapped.
  g_object_set(c.overlay, "silent", TRUE, "wait-text", FALSE, "draw-shadow", FALSE, "draw-outline", FALSE,
               "auto-resize", FALSE, nullptr);
  gst_util_set_object_arg(G_OBJECT(c.overlay), "valignment", "center");
  gst_util_set_object_arg(G_OBJECT(c.overlay), "halignment", "center");
  gst_util_set_object_arg(G_OBJECT(c.overlay), "line-alignment", "left");
  gst_util_set_object_arg(G_OBJECT(c.overlay), "wrap-mode", "none");
  gst_bin_add(GST_BIN(self), c.overlay);

  GstPad* overlayVideo = gst_element_get_static_pad(c.overlay, "video_sink");
  GstPad* overlaySrc = gst_element_get_static_pad(c.overlay, "src");
  gst_pad_add_probe(overlayVideo,
                    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                 GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                    VideoProbe, &c, nullptr);
  gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("video_sink", overlayVideo));
  gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("src", overlaySrc));
  gst_object_unref(overlayVideo);
  gst_object_unref(overlaySrc);

  self->line21 = gst_pad_new_from_static_template(&line21Template, "line21_sink");
  gst_pad_set_chain_function(self->line21, Line21Chain);
  gst_pad_set_event_function(self->line21, Line21Event);
  gst_element_add_pad(GST_ELEMENT(self), self->line21);
}

namespace solvanta::captions {

bool RegisterLine21Decoder() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  static const bool registered = [] {
    GstElementFactory* overlay = gst_element_factory_find("textoverlay");
    if (!overlay) return false;
    gst_object_unref(overlay);
    return gst_element_register(nullptr, kLine21DecoderElement, GST_RANK_NONE, gst_solvanta_line21_dec_get_type()) ==
           TRUE;
  }();
  return registered;
}

}  // namespace solvanta::captions
