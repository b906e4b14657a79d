#include "player/dvd/source/dvd_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "filter/gst/caps.h"
#include "player/dvd/source/dvd_packs.h"
#include "player/dvd/source/timeline.h"

namespace {

using solvanta::dvd::PackEvent;
using solvanta::dvd::PackInfo;
using solvanta::dvd::PackReader;
using solvanta::dvd::PackStream;
using solvanta::dvd::ReferencePictureEnd;
using solvanta::dvd::ScanStep;
using solvanta::dvd::TicksToNs;
using solvanta::dvd::Timeline;

constexpr guint kPaletteId = 0;
constexpr guint kHighlightId = 1;
constexpr guint kCompositeId = 2;
constexpr int kInfiniteStill = 255;
constexpr std::size_t kReadVobusKept = 64;
constexpr char kSilenceCaps[] =
    "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, rate=(int)48000, channels=(int)2";

// Everything the task owns. The reader and the handler are set while the
// element is stopped; the still's wake-up is shared with the application
// thread under `lock`.
struct Source {
  std::unique_ptr<PackReader> reader;
  solvanta::dvd::AudioFormatHandler audioFormatHandler;
  solvanta::dvd::ShownPositionQuery shownPosition;

  std::mutex lock;
  std::condition_variable wake;
  bool flushing = false;
  bool stillEnded = false;
  double rate = 1.0;            // set by the application, read at each VOBU
  bool restartPending = false;  // the next start reads the disc from its beginning

  PackEvent event;
  Timeline timeline;
  bool started = false;      // stream-start and caps sent
  bool needSegment = true;   // the next VOBU opens a segment
  bool videoDiscont = true;  // the next timed video pack starts the decoder's clock
  uint64_t segmentStart = 0;
  // Slow forward plays every picture on a segment of this rate (below 1),
  // so that the sinks stretch the time line; 1 otherwise.
  double segmentRate = 1.0;
  int audioStream = 0;
  int spuStream = -1;
  std::optional<PackStream> audioFormat;
  bool audioInVobu = false;
  std::optional<pci_t> pci;
  int button = 0;
  bool activated = false;
  int64_t vobuStart = 0;  // mapped, 90 kHz
  int64_t vobuEnd = 0;
  // The end of the VOBU's last picture (its own times), and a picture's
  // length from the sequence header.
  std::optional<int64_t> picturesEnd;
  int64_t frameTicks = 3600;

  // Scanning: only the first picture of each VOBU goes to the decoder,
  // then the reader jumps through the VOBU search table.
  bool scanning = false;
  bool pictureSent = false;  // this VOBU's first picture is complete
  std::optional<ScanStep> scanStep;
  uint32_t firstPictureEnd = 0;  // sectors from the NAV pack, from the DSI
  int vobuBlock = 0;             // blocks read since the NAV pack
  ReferencePictureEnd pictureEnd;
  bool scanHopPending = false;  // the jump's HopChannel is ours, not the user's
  struct ScanPoint {
    uint32_t ptm;     // the VOBU's own start
    int64_t mapped;   // where it was put on the line
    int64_t nominal;  // how long its picture was to stand
  };
  std::optional<ScanPoint> scanPrevious;  // the VOBU scanned before

  // The VOBUs read since the last flush, oldest first: where a change of
  // rate finds the VOBU of the picture on screen, which the queues hold
  // back by up to their length.
  struct ReadVobu {
    uint32_t navBlock;  // the navigation pack's logical block
    int64_t mapped;     // its start on the line
  };
  std::deque<ReadVobu> readVobus;
  // After a jump back to the picture on screen: normal play and slow motion
  // start at that picture, not at its VOBU's first one (90 kHz, on the line).
  std::optional<int64_t> resumeAt;

  int idleEvents = 0;  // navigator events in a row that bring the source nothing
  bool inStill = false;
  bool stillInfinite = false;
  int64_t stillShownAt = 0;  // running time (ns) at which the still's picture shows
  int64_t stillHold = 0;     // ns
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
  segment.rate = self->source->segmentRate;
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

void Flush(GstSolvantaDvdSrc* self);

double CurrentRate(Source& s) {
  std::lock_guard guard(s.lock);
  return s.rate;
}

// After a flush for a change of rate: reading jumps back to the VOBU that
// holds the picture on screen, with that VOBU's place on the line kept.
// False when the picture or its VOBU is not known, or the jump failed;
// reading then goes on where it was.
bool ReturnToShownPicture(Source& s, uint32_t navBlock, const std::deque<Source::ReadVobu>& read,
                          std::optional<int64_t> shownNs) {
  if (read.empty() || !shownNs || *shownNs < 0) return false;
  const int64_t shown = *shownNs * 9 / 100000;
  const auto after = std::upper_bound(read.begin(), read.end(), shown,
                                      [](int64_t t, const Source::ReadVobu& v) { return t < v.mapped; });
  if (after == read.begin()) return false;
  const Source::ReadVobu& target = *std::prev(after);
  const int64_t back = int64_t{target.navBlock} - int64_t{navBlock};
  if (back >= 0 || back < INT32_MIN || !s.reader->JumpToVobu(static_cast<int32_t>(back))) return false;
  s.scanHopPending = true;
  s.timeline.SetExpectedNext(target.mapped);
  s.picturesEnd.reset();
  s.scanPrevious.reset();
  s.resumeAt = shown;
  return true;
}

void OnNavPacket(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  const std::optional<pci_t> pci = solvanta::dvd::ReadPci(s.event.block);
  if (!pci) return;
  const uint32_t start = pci->pci_gi.vobu_s_ptm;
  const uint32_t end = pci->pci_gi.vobu_e_ptm;
  const double rate = CurrentRate(s);
  // Slow forward shows every picture: the stream goes on as it is, on a
  // slower segment. Faster and backward scans jump from VOBU to VOBU.
  const bool slow = rate > 0.0 && rate < 1.0;
  const bool scan = rate != 1.0 && rate != 0.0 && !slow;
  const double segmentRate = slow ? rate : 1.0;
  const std::optional<dsi_t> dsi = solvanta::dvd::ReadDsi(s.event.block);
  // Starting or ending a scan drops what the queues hold, so that the
  // change shows at once; a new rate needs a new segment. Reading goes on
  // from the picture on screen, not from where reading had got to.
  if ((scan != s.scanning || segmentRate != s.segmentRate) && !s.needSegment) {
    // Asked before the flush, which resets the sinks' time.
    const std::optional<int64_t> shown = s.shownPosition ? s.shownPosition() : std::nullopt;
    const std::deque<Source::ReadVobu> read = std::move(s.readVobus);
    Flush(self);
    if (dsi && ReturnToShownPicture(s, dsi->dsi_gi.nv_pck_lbn, read, shown)) return;
  }
  s.scanning = scan;
  s.segmentRate = segmentRate;
  s.vobuBlock = 0;
  s.pictureSent = false;
  s.pictureEnd = ReferencePictureEnd{};
  s.scanStep.reset();
  s.firstPictureEnd = 0;
  if (scan && dsi) {
    s.scanStep = solvanta::dvd::ChooseScanStep(dsi->vobu_sri, rate);
    s.firstPictureEnd = dsi->dsi_gi.vobu_1stref_ea;
  }
  const int64_t previousStart = s.vobuStart;
  const int64_t previousEnd = s.vobuEnd;
  const bool hadVobu = !s.needSegment;
  // Audio holes: a VOBU that brought nothing of the chosen audio stream is
  // covered by a gap, so the audio sink neither waits for it nor stalls.
  if (hadVobu && !s.audioInVobu && previousEnd > previousStart)
    gst_pad_push_event(self->audio, gst_event_new_gap(TicksToNs(previousStart),
                                                      TicksToNs(previousEnd) - TicksToNs(previousStart)));
  const double speed = std::abs(rate);
  if (scan && s.scanPrevious) {
    // The scan keeps the content's own distances, divided by the rate, while
    // the VOBU times run on in the scan's direction; elsewhere (a new cell
    // or VOB counting from its own origin) the picture before stands for
    // the jump's nominal time.
    const int64_t moved = (rate > 0 ? 1 : -1) * (int64_t{start} - s.scanPrevious->ptm);
    if (moved > 0 && static_cast<double>(moved) <= 4 * static_cast<double>(s.scanPrevious->nominal) * speed)
      s.timeline.SetExpectedNext(s.scanPrevious->mapped + std::llround(static_cast<double>(moved) / speed));
  }
  if (s.picturesEnd && !scan) s.timeline.PicturesEndAt(*s.picturesEnd, s.frameTicks);
  s.picturesEnd.reset();
  s.timeline.OnVobu(start, end);
  s.vobuStart = s.timeline.Map(start);
  s.vobuEnd = s.timeline.Map(end > start ? end : start);
  s.scanPrevious.reset();
  if (scan) {
    const int64_t nominal = s.scanStep ? s.scanStep->showTicks : std::llround(45000 / speed);
    s.scanPrevious = Source::ScanPoint{start, s.vobuStart, nominal};
    s.vobuEnd = s.vobuStart + nominal;
    s.timeline.SetExpectedNext(s.vobuEnd);
    s.videoDiscont = true;
  }
  s.audioInVobu = false;
  s.pci = pci;
  if (dsi) {
    if (s.readVobus.size() >= kReadVobusKept) s.readVobus.pop_front();
    s.readVobus.push_back({dsi->dsi_gi.nv_pck_lbn, s.vobuStart});
  }
  if (s.needSegment) {
    s.needSegment = false;
    // A picture before the segment's start is decoded but not shown.
    const int64_t from = !scan && s.resumeAt ? std::max(s.vobuStart, std::min(*s.resumeAt, s.vobuEnd)) : s.vobuStart;
    s.resumeAt.reset();
    s.segmentStart = TicksToNs(from);
    for (GstPad* pad : {self->video, self->subpicture, self->audio}) PushSegment(self, pad);
  }
  // New highlight data in this VOBU re-draws the current button with it.
  if ((pci->hli.hl_gi.hli_ss & 3) == 1 && s.button > 0) PushHighlight(self);
}

// The scanned VOBU's first picture is complete: read on where the search
// table says.
void EndScanPicture(Source& s) {
  s.pictureSent = true;
  if (!s.scanStep || s.scanStep->sectors == 0) return;
  if (s.reader->JumpToVobu(s.scanStep->sectors)) {
    s.scanHopPending = true;
  } else if (s.scanStep->sectors < 0) {
    // Scanning backwards reached the start of the program chain: it plays
    // on from there at normal speed.
    {
      std::lock_guard guard(s.lock);
      s.rate = 1.0;
    }
    // Without a flush: the pictures of the scan still queued are shown.
    s.scanning = false;
    s.videoDiscont = true;
    if (s.reader->JumpToVobu(0)) s.scanHopPending = true;
  }
}

// While scanning: the first picture's packs only, the one that holds its
// end cut behind it with a sequence end code.
bool OnScannedVideo(GstSolvantaDvdSrc* self, const PackInfo& info) {
  Source& s = *self->source;
  if (s.pictureSent) return true;
  if (s.videoDiscont && !info.pts) return true;
  const std::span<uint8_t> payload(s.event.block.data() + info.payloadOffset, info.payloadSize);
  const std::optional<std::size_t> cut = s.pictureEnd.Feed(payload);
  if (cut) {
    payload[*cut] = 0xB7;
    std::fill(payload.begin() + static_cast<std::ptrdiff_t>(*cut) + 1, payload.end(), uint8_t{0});
  }
  GstBuffer* buffer = BufferOf(s.event.block, info.pts, s.timeline.offset());
  if (s.videoDiscont) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  s.videoDiscont = false;
  if (!Continue(self, gst_pad_push(self->video, buffer))) return false;
  const bool lastSector = s.firstPictureEnd != 0 && s.vobuBlock >= static_cast<int>(s.firstPictureEnd);
  if (cut || lastSector) EndScanPicture(s);
  return true;
}

bool OnBlock(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  // Packs before the first navigation pack belong to no VOBU: no times.
  if (s.needSegment) return true;
  ++s.vobuBlock;
  const std::optional<PackInfo> info = solvanta::dvd::ParsePack(s.event.block);
  if (!info) return true;
  if (s.scanning) {
    // No sound and no subpictures while scanning; the audio holes become gaps.
    return info->stream == PackStream::Video ? OnScannedVideo(self, *info) : true;
  }
  const std::span<const uint8_t> block(s.event.block);
  const int64_t offset = s.timeline.offset();
  switch (info->stream) {
    case PackStream::Video: {
      if (s.videoDiscont && !info->pts) return true;
      if (const std::optional<int64_t> frame =
              solvanta::dvd::FrameTicks(block.subspan(info->payloadOffset, info->payloadSize)))
        s.frameTicks = *frame;
      // The picture with the latest time is the one shown last; with 3:2
      // pulldown it may stand for three fields.
      if (info->pts)
        s.picturesEnd = std::max(s.picturesEnd.value_or(0),
                                 *info->pts + solvanta::dvd::FirstPictureTicks(
                                                  block.subspan(info->payloadOffset, info->payloadSize), s.frameTicks));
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
      // Slow motion has no sound: its holes become gaps.
      if (info->number != s.audioStream || info->payloadSize == 0 || s.segmentRate != 1.0) return true;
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

// A still begins: the last picture holds, first until it is shown (the end
// of its VOBU in running time), then for the still's time or, for an
// infinite still, until the user acts. False when the video pad stopped the
// loop.
bool BeginStill(GstSolvantaDvdSrc* self, int seconds) {
  Source& s = *self->source;
  s.inStill = true;
  s.stillShownAt = static_cast<int64_t>(
      static_cast<double>(static_cast<int64_t>(TicksToNs(s.vobuEnd)) - static_cast<int64_t>(s.segmentStart)) /
      s.segmentRate);
  s.stillInfinite = seconds >= kInfiniteStill;
  s.stillHold = s.stillInfinite ? 0 : int64_t{seconds} * static_cast<int64_t>(GST_SECOND);
  // The audio sink must not wait for the sound of a picture that stands.
  gst_pad_push_event(self->audio, gst_event_new_gap(TicksToNs(s.vobuEnd),
                                                    s.stillInfinite ? GST_CLOCK_TIME_NONE
                                                                    : static_cast<GstClockTime>(s.stillHold)));
  {
    std::lock_guard guard(s.lock);
    // Only an action during this still ends it.
    s.stillEnded = false;
  }
  // No picture follows to release the one the decoder holds back for
  // reordering: the end of the sequence does, so the still shows the VOBU's
  // last picture.
  if (s.needSegment) return true;
  const std::array<uint8_t, 2048> end = solvanta::dvd::SequenceEndPack();
  return Continue(self, gst_pad_push(self->video, BufferOf(end, std::nullopt, 0)));
}

// The navigator repeats the still until it is skipped, and in between
// reports what the user does meanwhile (a new button highlight): each
// repetition waits a little. True when the still is over.
bool StillOver(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  std::unique_lock guard(s.lock);
  if (s.flushing) return false;
  if (!s.stillEnded) {
    const std::optional<int64_t> now = RunningTime(self);
    if (now && !s.stillInfinite && *now >= s.stillShownAt + s.stillHold) return true;
    s.wake.wait_for(guard, std::chrono::milliseconds(20));
  }
  return s.stillEnded;
}

// The still has ended (skipped, or the navigator went on after a jump).
void EndStill(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  s.inStill = false;
  // What follows the still starts now, not when the still's VOBU ended.
  if (const std::optional<int64_t> now = RunningTime(self); now && *now > s.stillShownAt) {
    s.timeline.Hold(std::llround(static_cast<double>((*now - s.stillShownAt) * 9 / 100000) * s.segmentRate));
    // The decoder counts picture times on by itself; it takes a new time
    // only with a discontinuity.
    s.videoDiscont = true;
  }
}

void Flush(GstSolvantaDvdSrc* self) {
  Source& s = *self->source;
  PushAll(self, gst_event_new_flush_start());
  PushAll(self, gst_event_new_flush_stop(TRUE));
  s.needSegment = true;
  s.videoDiscont = true;
  s.resumeAt.reset();
  s.readVobus.clear();
}

void Loop(gpointer data) {
  GstSolvantaDvdSrc* self = Self(data);
  Source& s = *self->source;
  if (!s.reader) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("No DVD was given."), (nullptr));
    gst_pad_pause_task(self->video);
    return;
  }
  bool restart = false;
  {
    std::lock_guard guard(s.lock);
    // Stopping: the task pauses, so that deactivating the pads (which waits
    // for the loop to let go of the stream lock) is not starved by a loop
    // that pushes nothing, as in a still.
    if (s.flushing) {
      gst_pad_pause_task(self->video);
      return;
    }
    std::swap(restart, s.restartPending);
  }
  if (restart) s.reader->Restart();
  StartStreams(self);
  s.reader->Next(s.event);
  PackEvent& e = s.event;
  // Reading went on without a skip: a jump left the still.
  if (s.inStill && (e.kind == PackEvent::Kind::Block || e.kind == PackEvent::Kind::NavPacket ||
                    e.kind == PackEvent::Kind::HopChannel || e.kind == PackEvent::Kind::Stop))
    EndStill(self);
  if (e.kind != PackEvent::Kind::Nothing) s.idleEvents = 0;
  switch (e.kind) {
    case PackEvent::Kind::Block: OnBlock(self); break;
    case PackEvent::Kind::NavPacket: OnNavPacket(self); break;
    case PackEvent::Kind::CellChange: break;
    case PackEvent::Kind::DomainChange: s.readVobus.clear(); break;
    case PackEvent::Kind::Nothing:
      // A navigator that has nothing but its own events for long must not
      // keep the task spinning.
      if (++s.idleEvents > 10) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      break;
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
      if (!s.inStill && !BeginStill(self, e.seconds)) break;
      if (StillOver(self)) {
        s.reader->StillSkip();
        EndStill(self);
      }
      break;
    case PackEvent::Kind::Wait: s.reader->WaitSkip(); break;
    case PackEvent::Kind::HopChannel:
      // A scan jump keeps what is queued: the time line runs on.
      if (s.scanHopPending) {
        s.scanHopPending = false;
      } else {
        Flush(self);
      }
      break;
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

// Forgets where the disc was: the next VOBU opens a new segment on a new
// time line.
void ResetPosition(Source& s) {
  s.needSegment = true;
  s.videoDiscont = true;
  s.timeline = Timeline{};
  s.pci.reset();
  s.button = 0;
  s.scanning = false;
  s.scanHopPending = false;
  s.scanPrevious.reset();
  s.inStill = false;
  s.readVobus.clear();
  s.resumeAt.reset();
}

void ResetForStart(Source& s) {
  {
    std::lock_guard guard(s.lock);
    s.flushing = false;
    s.stillEnded = false;
  }
  s.started = false;
  ResetPosition(s);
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

void SetDvdSourceRate(GstElement* element, double rate) {
  GstSolvantaDvdSrc* self = FromElement(element);
  if (!self) return;
  std::lock_guard guard(self->source->lock);
  self->source->rate = rate;
}

bool RestartDvdSource(GstElement* element) {
  GstSolvantaDvdSrc* self = FromElement(element);
  if (!self) return false;
  Source& s = *self->source;
  if (GST_STATE(element) <= GST_STATE_READY) {
    std::lock_guard guard(s.lock);
    s.restartPending = true;
    return true;
  }
  // A flushing restart: release the task from a push or a still, stop it,
  // start over with empty queues.
  {
    std::lock_guard guard(s.lock);
    s.flushing = true;
  }
  s.wake.notify_all();
  PushAll(self, gst_event_new_flush_start());
  gst_pad_pause_task(self->video);
  GST_PAD_STREAM_LOCK(self->video);
  {
    std::lock_guard guard(s.lock);
    s.flushing = false;
    s.stillEnded = false;
    s.restartPending = true;
    s.rate = 1.0;
  }
  ResetPosition(s);
  PushAll(self, gst_event_new_flush_stop(TRUE));
  const bool started = gst_pad_start_task(self->video, Loop, self, nullptr);
  GST_PAD_STREAM_UNLOCK(self->video);
  return started;
}

void SetDvdShownPosition(GstElement* element, ShownPositionQuery query) {
  if (GstSolvantaDvdSrc* self = FromElement(element)) self->source->shownPosition = std::move(query);
}

void SetDvdAudioFormatHandler(GstElement* element, AudioFormatHandler handler) {
  if (GstSolvantaDvdSrc* self = FromElement(element)) self->source->audioFormatHandler = std::move(handler);
}

}  // namespace solvanta::dvd
