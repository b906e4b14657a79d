#include "player/dvd/source/dvd_source.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "filter/gst/caps.h"
#include "player/dvd/source/dvd_packs.h"
#include "player/dvd/source/timeline.h"

namespace {

using solvanta::dvd::PackEvent;
using solvanta::dvd::PackInfo;
using solvanta::dvd::PackReader;
using solvanta::dvd::PackStream;
using solvanta::dvd::TicksToNs;
using solvanta::dvd::Timeline;

constexpr guint kPaletteId = 0;
constexpr guint kHighlightId = 1;
constexpr guint kCompositeId = 2;
constexpr int kInfiniteStill = 255;
constexpr char kSilenceCaps[] =
    "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, rate=(int)48000, channels=(int)2";

// Everything the task owns. The reader and the handler are set while the
// element is stopped; the still's wake-up is shared with the application
// thread under `lock`.
struct Source {
  std::unique_ptr<PackReader> reader;
  solvanta::dvd::AudioFormatHandler audioFormatHandler;

  std::mutex lock;
  std::condition_variable wake;
  bool flushing = false;
  bool stillEnded = false;

  PackEvent event;
  Timeline timeline;
  bool started = false;      // stream-start and caps sent
  bool needSegment = true;   // the next VOBU opens a segment
  bool videoDiscont = true;  // the next timed video pack starts the decoder's clock
  uint64_t segmentStart = 0;
  int audioStream = 0;
  int spuStream = -1;
  std::optional<PackStream> audioFormat;
  bool audioInVobu = false;
  std::optional<pci_t> pci;
  int button = 0;
  bool activated = false;
  int64_t vobuStart = 0;  // mapped, 90 kHz
  int64_t vobuEnd = 0;
};

}  // namespace

struct GstSolvantaDvdSrc {
  GstElement parent;
  GstPad* video;
  GstPad* subpicture;
  GstPad* audio;
  Source* source;
};
struct GstSolvantaDvdSrcClass {
  GstElementClass parent_class;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(GstSolvantaDvdSrc, gst_solvanta_dvd_src, GST_TYPE_ELEMENT)
#pragma GCC diagnostic pop

namespace {

GstSolvantaDvdSrc* Self(gpointer object) { return reinterpret_cast<GstSolvantaDvdSrc*>(object); }

GstSolvantaDvdSrc* FromElement(GstElement* element) {
  if (!element || !G_TYPE_CHECK_INSTANCE_TYPE(element, gst_solvanta_dvd_src_get_type()))
    return nullptr;
  return Self(element);
}

GstCaps* AudioCaps(PackStream format) {
  switch (format) {
    case PackStream::Ac3: return gst_caps_from_string("audio/x-ac3");
    case PackStream::Dts: return gst_caps_from_string("audio/x-dts");
    case PackStream::Lpcm: return gst_caps_from_string("audio/x-private1-lpcm");
    case PackStream::MpegAudio: return gst_caps_from_string("audio/mpeg, mpegversion=(int)1");
    default: return nullptr;
  }
}

void PushAll(GstSolvantaDvdSrc* self, GstEvent* event) {
  gst_pad_push_event(self->video, gst_event_ref(event));
  gst_pad_push_event(self->subpicture, gst_event_ref(event));
  gst_pad_push_event(self->audio, event);
}

void StartStreams(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  if (s.started) return;
  s.started = true;
  const guint group = gst_util_group_id_next();
  int index = 0;
  for (GstPad* pad : {self->video, self->subpicture, self->audio}) {
    gchar* id = gst_pad_create_stream_id_printf(pad, GST_ELEMENT(self), "%d", index++);
    GstEvent* start = gst_event_new_stream_start(id);
    g_free(id);
    gst_event_set_group_id(start, group);
    gst_pad_push_event(pad, start);
  }
  gst_pad_push_event(self->video, gst_event_new_caps(gst_caps_from_string(
                                      "application/x-dvd-pack, content=(string)video")));
  gst_pad_push_event(self->subpicture,
                     gst_event_new_caps(gst_caps_from_string(kovalmo::gst::kDvdSubpicturePackCaps)));
  // Until a pack of the chosen audio stream comes the pad carries silence
  // (gaps), so its caps precede its segment as they must.
  GstCaps* silence = gst_caps_from_string(kSilenceCaps);
  if (s.audioFormatHandler) s.audioFormatHandler(silence);
  s.audioFormat.reset();
  gst_pad_push_event(self->audio, gst_event_new_caps(silence));
}

void PushSegment(GstSolvantaDvdSrc* self, GstPad* pad) {
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  segment.start = self->source->segmentStart;
  segment.time = self->source->segmentStart;
  segment.position = self->source->segmentStart;
  gst_pad_push_event(pad, gst_event_new_segment(&segment));
}

void PushProperty(GstSolvantaDvdSrc* self, guint id, const void* data, gsize size) {
  GBytes* bytes = g_bytes_new(data, size);
  GstStructure* s = gst_structure_new(kovalmo::gst::kSubpicturePropertyEvent, "id", G_TYPE_UINT,
                                      id, "data", G_TYPE_BYTES, bytes, nullptr);
  g_bytes_unref(bytes);
  gst_pad_push_event(self->subpicture, gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM, s));
}

void PushHighlight(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  if (!s.pci) return;
  const solvanta::dvd::HighlightBytes bytes =
      solvanta::dvd::ButtonHighlight(*s.pci, s.button, s.activated, s.timeline.offset()).Serialize();
  PushProperty(self, kHighlightId, bytes.data(), bytes.size());
}

// Flow results of one pad: a pad nobody listens to does not stop the
// others; flushing and errors end the loop.
bool Continue(GstSolvantaDvdSrc* self, GstFlowReturn flow) {
  if (flow == GST_FLOW_OK || flow == GST_FLOW_NOT_LINKED) return true;
  if (flow != GST_FLOW_FLUSHING && flow != GST_FLOW_EOS) {
    GST_ELEMENT_FLOW_ERROR(self, flow);
    PushAll(self, gst_event_new_eos());
  }
  gst_pad_pause_task(self->video);
  return false;
}

GstBuffer* BufferOf(std::span<const uint8_t> bytes, std::optional<int64_t> pts, int64_t offset) {
  GstBuffer* buffer = gst_buffer_new_memdup(bytes.data(), bytes.size());
  if (pts) GST_BUFFER_PTS(buffer) = TicksToNs(*pts + offset);
  return buffer;
}

void OnNavPacket(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  const std::optional<pci_t> pci = solvanta::dvd::ReadPci(s.event.block);
  if (!pci) return;
  const uint32_t start = pci->pci_gi.vobu_s_ptm;
  const uint32_t end = pci->pci_gi.vobu_e_ptm;
  const int64_t previousStart = s.vobuStart;
  const int64_t previousEnd = s.vobuEnd;
  const bool hadVobu = !s.needSegment;
  // Audio holes: a VOBU that brought nothing of the chosen audio stream is
  // covered by a gap, so the audio sink neither waits for it nor stalls.
  if (hadVobu && !s.audioInVobu && previousEnd > previousStart)
    gst_pad_push_event(self->audio, gst_event_new_gap(TicksToNs(previousStart),
                                                      TicksToNs(previousEnd) - TicksToNs(previousStart)));
  s.timeline.OnVobu(start, end);
  s.vobuStart = s.timeline.Map(start);
  s.vobuEnd = s.timeline.Map(end > start ? end : start);
  s.audioInVobu = false;
  s.pci = pci;
  if (s.needSegment) {
    s.needSegment = false;
    s.segmentStart = TicksToNs(s.vobuStart);
    for (GstPad* pad : {self->video, self->subpicture, self->audio}) PushSegment(self, pad);
  }
  // New highlight data in this VOBU re-draws the current button with it.
  if ((pci->hli.hl_gi.hli_ss & 3) == 1 && s.button > 0) PushHighlight(self);
}

bool OnBlock(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  // Packs before the first navigation pack belong to no VOBU: no times.
  if (s.needSegment) return true;
  const std::optional<PackInfo> info = solvanta::dvd::ParsePack(s.event.block);
  if (!info) return true;
  const std::span<const uint8_t> block(s.event.block);
  const int64_t offset = s.timeline.offset();
  switch (info->stream) {
    case PackStream::Video: {
      if (s.videoDiscont && !info->pts) return true;
      GstBuffer* buffer = BufferOf(block, info->pts, offset);
      if (s.videoDiscont) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
      s.videoDiscont = false;
      return Continue(self, gst_pad_push(self->video, buffer));
    }
    case PackStream::Subpicture: {
      if (info->number != s.spuStream) return true;
      // The decoder takes the chosen stream's packs as substream 0x20.
      s.event.block[info->payloadOffset - 1] = 0x20;
      return Continue(self, gst_pad_push(self->subpicture, BufferOf(block, info->pts, offset)));
    }
    case PackStream::Ac3:
    case PackStream::Dts:
    case PackStream::Lpcm:
    case PackStream::MpegAudio: {
      if (info->number != s.audioStream || info->payloadSize == 0) return true;
      if (s.audioFormat != info->stream) {
        GstCaps* caps = AudioCaps(info->stream);
        if (s.audioFormatHandler) s.audioFormatHandler(caps);
        s.audioFormat = info->stream;
        gst_pad_push_event(self->audio, gst_event_new_caps(caps));
      }
      s.audioInVobu = true;
      return Continue(self, gst_pad_push(self->audio,
                                         BufferOf(block.subspan(info->payloadOffset, info->payloadSize),
                                                  info->pts, offset)));
    }
    default: return true;
  }
}

// The running time of the pipeline, when it is playing.
std::optional<int64_t> RunningTime(GstSolvantaDvdSrc* self) {
  if (GST_STATE(self) != GST_STATE_PLAYING) return std::nullopt;
  GstClock* clock = gst_element_get_clock(GST_ELEMENT(self));
  if (!clock) return std::nullopt;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  const GstClockTime base = gst_element_get_base_time(GST_ELEMENT(self));
  return static_cast<int64_t>(now) - static_cast<int64_t>(base);
}

// Holds the last picture: first until it is shown (the end of its VOBU in
// running time), then for the still's time or, for an infinite still, until
// the user acts. Returns false when the element is stopping.
bool HoldStill(GstSolvantaDvdSrc* self, int seconds) {
  Source& s = *self->source;
  const int64_t shownAt =
      static_cast<int64_t>(TicksToNs(s.vobuEnd)) - static_cast<int64_t>(s.segmentStart);
  const bool infinite = seconds >= kInfiniteStill;
  const int64_t hold = infinite ? 0 : int64_t{seconds} * static_cast<int64_t>(GST_SECOND);
  // The audio sink must not wait for the sound of a picture that stands.
  gst_pad_push_event(self->audio,
                     gst_event_new_gap(TicksToNs(s.vobuEnd),
                                       infinite ? GST_CLOCK_TIME_NONE : static_cast<GstClockTime>(hold)));
  std::unique_lock guard(s.lock);
  // Only an action during this still ends it.
  s.stillEnded = false;
  for (;;) {
    if (s.flushing) return false;
    if (s.stillEnded) break;
    const std::optional<int64_t> now = RunningTime(self);
    if (now && !infinite && *now >= shownAt + hold) break;
    s.wake.wait_for(guard, std::chrono::milliseconds(20));
  }
  guard.unlock();
  // What follows the still starts now, not when the still's VOBU ended.
  if (const std::optional<int64_t> now = RunningTime(self); now && *now > shownAt) {
    s.timeline.Hold((*now - shownAt) * 9 / 100000);
    // The decoder counts picture times on by itself; it takes a new time
    // only with a discontinuity.
    s.videoDiscont = true;
  }
  return true;
}

void Flush(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  PushAll(self, gst_event_new_flush_start());
  PushAll(self, gst_event_new_flush_stop(TRUE));
  s.needSegment = true;
  s.videoDiscont = true;
}

void Loop(gpointer data) {
  GstSolvantaDvdSrc* self = Self(data);
  Source& s = *self->source;
  if (!s.reader) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("No DVD was given."), (nullptr));
    gst_pad_pause_task(self->video);
    return;
  }
  StartStreams(self);
  s.reader->Next(s.event);
  PackEvent& e = s.event;
  switch (e.kind) {
    case PackEvent::Kind::Block: OnBlock(self); break;
    case PackEvent::Kind::NavPacket: OnNavPacket(self); break;
    case PackEvent::Kind::CellChange: break;
    case PackEvent::Kind::SpuClutChange: {
      const std::array<uint8_t, 64> palette = solvanta::dvd::PaletteProperty(e.clut);
      PushProperty(self, kPaletteId, palette.data(), palette.size());
      break;
    }
    case PackEvent::Kind::Highlight:
      s.button = e.button;
      s.activated = e.activated;
      PushHighlight(self);
      break;
    case PackEvent::Kind::AudioStreamChange: s.audioStream = e.stream; break;
    case PackEvent::Kind::SpuStreamChange: {
      s.spuStream = e.stream;
      const uint32_t on = e.shown ? 1 : 0;
      PushProperty(self, kCompositeId, &on, sizeof on);
      break;
    }
    case PackEvent::Kind::Still:
      if (HoldStill(self, e.seconds)) s.reader->StillSkip();
      break;
    case PackEvent::Kind::Wait: s.reader->WaitSkip(); break;
    case PackEvent::Kind::HopChannel: Flush(self); break;
    case PackEvent::Kind::Stop:
      PushAll(self, gst_event_new_eos());
      gst_pad_pause_task(self->video);
      break;
    case PackEvent::Kind::Error:
      GST_ELEMENT_ERROR(self, RESOURCE, READ, ("%s", e.text.c_str()), (nullptr));
      PushAll(self, gst_event_new_eos());
      gst_pad_pause_task(self->video);
      break;
  }
}

void ResetForStart(Source& s) {
  {
    std::lock_guard guard(s.lock);
    s.flushing = false;
    s.stillEnded = false;
  }
  s.started = false;
  s.needSegment = true;
  s.videoDiscont = true;
  s.timeline = Timeline{};
  s.pci.reset();
  s.button = 0;
}

// The task starts once all three pads are active (a push on a pad not yet
// active would fail) and stops after they are deactivated, which also
// releases a push blocked downstream.
GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  GstSolvantaDvdSrc* self = Self(element);
  Source& s = *self->source;
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) ResetForStart(s);
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
    {
      std::lock_guard guard(s.lock);
      s.flushing = true;
    }
    s.wake.notify_all();
  }
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(gst_solvanta_dvd_src_parent_class)->change_state(element, transition);
  if (result == GST_STATE_CHANGE_FAILURE) return result;
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED &&
      !gst_pad_start_task(self->video, Loop, self, nullptr))
    return GST_STATE_CHANGE_FAILURE;
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) gst_pad_stop_task(self->video);
  return result;
}

void Finalize(GObject* object) {
  delete Self(object)->source;
  G_OBJECT_CLASS(gst_solvanta_dvd_src_parent_class)->finalize(object);
}

GstStaticPadTemplate videoTemplate = GST_STATIC_PAD_TEMPLATE(
    "video", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("application/x-dvd-pack, content=(string)video"));
GstStaticPadTemplate subpictureTemplate = GST_STATIC_PAD_TEMPLATE(
    "subpicture", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("application/x-dvd-pack, content=(string)subpicture"));
GstStaticPadTemplate audioTemplate = GST_STATIC_PAD_TEMPLATE(
    "audio", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-ac3; audio/x-dts; audio/x-private1-lpcm; "
                    "audio/mpeg, mpegversion=(int)1"));

}  // namespace

static void gst_solvanta_dvd_src_class_init(GstSolvantaDvdSrcClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = ChangeState;
  gst_element_class_set_static_metadata(
      element, "DVD-Video source", "Source/Video",
      "Reads a DVD through its navigator and routes video, subpicture and audio packs", "Solvanta");
  gst_element_class_add_static_pad_template(element, &videoTemplate);
  gst_element_class_add_static_pad_template(element, &subpictureTemplate);
  gst_element_class_add_static_pad_template(element, &audioTemplate);
}

static void gst_solvanta_dvd_src_init(GstSolvantaDvdSrc* self) {
  self->source = new Source;
  self->video = gst_pad_new_from_static_template(&videoTemplate, "video");
  self->subpicture = gst_pad_new_from_static_template(&subpictureTemplate, "subpicture");
  self->audio = gst_pad_new_from_static_template(&audioTemplate, "audio");
  for (GstPad* pad : {self->video, self->subpicture, self->audio}) {
    gst_pad_use_fixed_caps(pad);
    gst_element_add_pad(GST_ELEMENT(self), pad);
  }
}

namespace solvanta::dvd {

bool RegisterDvdSource() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  static const bool registered = gst_element_register(nullptr, kDvdSourceElement, GST_RANK_NONE,
                                                      gst_solvanta_dvd_src_get_type());
  return registered;
}

bool SetDvdSourceReader(GstElement* element, std::unique_ptr<PackReader> reader) {
  GstSolvantaDvdSrc* self = FromElement(element);
  if (!self || GST_STATE(element) > GST_STATE_READY) return false;
  self->source->reader = std::move(reader);
  return true;
}

void EndDvdStill(GstElement* element) {
  GstSolvantaDvdSrc* self = FromElement(element);
  if (!self) return;
  {
    std::lock_guard guard(self->source->lock);
    self->source->stillEnded = true;
  }
  self->source->wake.notify_all();
}

void SetDvdAudioFormatHandler(GstElement* element, AudioFormatHandler handler) {
  if (GstSolvantaDvdSrc* self = FromElement(element)) self->source->audioFormatHandler = std::move(handler);
}

}  // namespace solvanta::dvd
