#include "filter/gst/kovalmo_element.h"

#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/dsp/cpu.h"
#include "filter/core_decoder.h"
#include "filter/decoder_filter.h"
#include "filter/gst/caps.h"
#include "filter/gst/gst_adapters.h"
#include "filter/media_types.h"
#include "filter/yuy2_converter.h"

namespace {

using kovalmo::CDecoderFilter;
using namespace kovalmo::fw;
using namespace kovalmo::gst;

GST_DEBUG_CATEGORY_STATIC(kovalmo_debug);
#define GST_CAT_DEFAULT kovalmo_debug

constexpr int64_t kNsPer100 = 100;
// The counterpart of merit MERIT_NORMAL + 1: one above the stock decoders.
constexpr guint kRank = GST_RANK_PRIMARY + 1;

// The C++ side of one element: the filter and its framework adapters.
struct Host {
  Host(GstElement* element, GstPad* videoOut)
      : filter(kovalmo::MakeCoreDecoder(), std::make_unique<kovalmo::Yuy2Converter>()),
        videoDownstream(element, videoOut, true),
        clock(element),
        events(element) {
    filter.JoinGraph(&events);
    filter.GetPin(0);
    // Diagnostic lines belong in the debug log: the element's standard
    // output may be a sink's data (fdsink).
    filter.SetDiagnostics([element](bool error, std::string_view line) {
      const std::string text(line.substr(0, line.find('\n')));
      if (error)
        GST_WARNING_OBJECT(element, "%s", text.c_str());
      else
        GST_DEBUG_OBJECT(element, "%s", text.c_str());
    });
    // The running time of the clock as a time of the current segment.
    filter.SetStreamTimeNow([this, element]() -> std::optional<int64_t> {
      if (GST_STATE(element) != GST_STATE_PLAYING) return std::nullopt;
      GstClock* elementClock = gst_element_get_clock(element);
      if (!elementClock) return std::nullopt;
      const GstClockTime now = gst_clock_get_time(elementClock);
      gst_object_unref(elementClock);
      const GstClockTime base = gst_element_get_base_time(element);
      if (now < base) return std::nullopt;
      GST_OBJECT_LOCK(element);
      const std::optional<GstSegment> current = segment;
      GST_OBJECT_UNLOCK(element);
      guint64 position = 0;
      if (!current ||
          gst_segment_position_from_running_time_full(&*current, GST_FORMAT_TIME, now - base, &position) != 1)
        return std::nullopt;
      return static_cast<int64_t>(position) / kNsPer100;
    });
    // Programs that host the element do not know the feature word; they get
    // the fastest routines this processor runs.
    const uint32_t features = kovalmo::DetectCpuFeatures();
    filter.Set(KSPROPSETID_DecoderPrivate, kPrivateCpuFeatures,
               {reinterpret_cast<const uint8_t*>(&features), sizeof(features)});
  }

  CDecoderFilter filter;
  PadDownstream videoDownstream;
  std::shared_ptr<PadDownstream> line21Downstream;  // while "Line21Out" exists
  ElementClock clock;
  BusEvents events;
  bool discontPending = true;
  // Backwards play: the rate of the segment, the fragment being received
  // and the pictures of the later fragment that precede its first key
  // picture (all in stream order).
  double rate = 1.0;
  std::vector<GstBuffer*> reverseFragment;
  gsize reverseFragmentBytes = 0;
  bool reverseFragmentCut = false;  // its start was dropped
  std::vector<GstBuffer*> reverseTail;
  // Size of the pictures in the last sequence header seen backwards.
  size_t reversePictureBytes = 0;
  // Forward play of elementary video (one picture a buffer): the display
  // order within its group and the time of the last reference picture
  // received, and whether the buffer times are presentation times (a B
  // picture came earlier than the reference before it) rather than decode
  // times.
  bool elementaryInput = false;
  std::optional<int> lastReferenceOrder;
  GstClockTime lastReferenceTime = GST_CLOCK_TIME_NONE;
  bool presentationTimes = false;
  // The last segment from upstream, for a caption pad requested later.
  std::optional<GstSegment> segment;
};

}  // namespace

struct _GstKovalmo {
  GstElement parent;
  GstPad* videoIn;
  GstPad* videoOut;
  GstPad* subpictureIn;
  GstPad* line21Out;
  Host* host;
};

// The GObject type boilerplate casts C-style inside the macro.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(GstKovalmo, gst_kovalmo, GST_TYPE_ELEMENT)
#pragma GCC diagnostic pop

namespace {

enum Property {
  PROP_0,
  PROP_CPU_FEATURES,
  PROP_BRIGHTNESS,
  PROP_CONTRAST,
  PROP_CB_SHIFT,
  PROP_CR_SHIFT,
};

GstStaticPadTemplate videoInTemplate =
    GST_STATIC_PAD_TEMPLATE(kVideoInName, GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(kVideoInCaps));
// Not among the class's templates: decodebin plugs an element only when the
// stream's caps fit every sink template of its factory.
GstStaticPadTemplate subpictureInTemplate = GST_STATIC_PAD_TEMPLATE(
    kSubpictureInName, GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(kDvdSubpicturePackCaps));
GstStaticPadTemplate videoOutTemplate =
    GST_STATIC_PAD_TEMPLATE(kVideoOutName, GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(kVideoOutCaps));
GstStaticPadTemplate line21OutTemplate =
    GST_STATIC_PAD_TEMPLATE(kLine21OutName, GST_PAD_SRC, GST_PAD_REQUEST, GST_STATIC_CAPS(kLine21Caps));

GstKovalmo* Self(GstObject* parent) { return GST_KOVALMO(parent); }

// Output pins follow their pads' links: a linked pad connects its pin (and
// activates it when the element already streams), an unlinked one
// disconnects it.
void FollowLink(Host& host, BaseOutputPin& pin, PadDownstream& downstream) {
  const bool linked = gst_pad_is_linked(downstream.Pad());
  if (linked && !pin.IsConnected()) {
    if (pin.Connect(downstream, nullptr) == S_OK && host.filter.State() != FilterState::Stopped)
      pin.Active();
  } else if (!linked && pin.IsConnected()) {
    pin.Disconnect();
  }
}

void FollowLinks(GstKovalmo* self) {
  Host& host = *self->host;
  FollowLink(host, *host.filter.VideoOutput(), host.videoDownstream);
  GST_OBJECT_LOCK(self);
  const std::shared_ptr<PadDownstream> line21 = host.line21Downstream;
  GST_OBJECT_UNLOCK(self);
  if (line21) FollowLink(host, *host.filter.Line21Output(), *line21);
}

std::optional<MediaType> InputTypeFromCaps(GstCaps* caps) {
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  if (!s) return std::nullopt;
  if (gst_structure_has_name(s, "video/mpeg")) return kovalmo::ElementaryVideoType();
  if (gst_structure_has_name(s, "application/x-dvd-pack")) {
    const gchar* content = gst_structure_get_string(s, "content");
    if (content && std::strcmp(content, "video") == 0) return kovalmo::DvdPackVideoType();
  }
  return std::nullopt;
}

GstFlowReturn FlowFromResult(HRESULT hr) {
  if (hr == S_OK) return GST_FLOW_OK;
  if (hr == S_FALSE || hr == VFW_E_WRONG_STATE) return GST_FLOW_FLUSHING;
  if (hr == VFW_E_NOT_CONNECTED) return GST_FLOW_NOT_NEGOTIATED;
  return GST_FLOW_ERROR;
}

// Decodes one input buffer (taken over); `discontinuity` as if flagged.
GstFlowReturn Decode(GstKovalmo* self, GstBuffer* buffer, bool discontinuityFlag) {
  Host& host = *self->host;
  FollowLinks(self);

  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Could not read an input buffer"), (nullptr));
    return GST_FLOW_ERROR;
  }
  MemorySample sample(std::span<uint8_t>(map.data, map.size));
  sample.SetActualDataLength(static_cast<int32_t>(map.size));
  const bool discontinuity = discontinuityFlag || host.discontPending;
  host.discontPending = false;
  sample.SetDiscontinuity(discontinuity);
  // A presentation time belongs to the picture that starts in the buffer.
  // Parsers of elementary streams give decode times only: the first one
  // after a discontinuity is the display time of the first picture, and the
  // decoder counts on from it.
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    const int64_t start = static_cast<int64_t>(GST_BUFFER_PTS(buffer)) / kNsPer100;
    sample.SetTime(&start, nullptr);
  } else if (discontinuity && GST_BUFFER_DTS_IS_VALID(buffer)) {
    host.filter.SetRunningTime(static_cast<int64_t>(GST_BUFFER_DTS(buffer)) / kNsPer100);
  }

  const HRESULT hr = host.filter.VideoInput()->Receive(sample);
  gst_buffer_unmap(buffer, &map);
  gst_buffer_unref(buffer);

  std::string reason;
  if (host.filter.DecoderRefused(&reason)) {
    GST_ELEMENT_ERROR(self, STREAM, DECODE, ("The video cannot be decoded: %s", reason.c_str()),
                      (nullptr));
    return GST_FLOW_ERROR;
  }

  // Upstream learns what became of the pictures it completed (flushing,
  // end of stream, nothing linked, errors); a picture dropped for want of a
  // buffer is no failure.
  const GstFlowReturn pushed = host.videoDownstream.TakeFlow();
  if (hr != S_OK && hr != VFW_E_SAMPLE_TIME_NOT_SET) return FlowFromResult(hr);
  return pushed;
}

// What backwards play needs to know of one input buffer, read from the
// headers themselves since parsers do not flag every picture's kind.
struct InputPicture {
  int codingType = 0;        // of the first picture that starts in it; 0: none
  bool closedGroup = false;  // a group of pictures header in it says closed_gop
  size_t pictureBytes = 0;   // of a decoded (YUY2) picture, from a sequence header
};

constexpr int kIntra = 1;
constexpr int kPredicted = 2;
constexpr int kBidirectional = 3;

InputPicture ReadInputPicture(GstBuffer* buffer) {
  InputPicture picture;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return picture;
  for (gsize i = 0; i + 7 < map.size; ++i) {
    if (map.data[i] != 0 || map.data[i + 1] != 0 || map.data[i + 2] != 1) continue;
    const uint8_t code = map.data[i + 3];
    if (code == 0xB3) {
      // horizontal_size_value and vertical_size_value, 12 bits each.
      const size_t width = (size_t{map.data[i + 4]} << 4) | (map.data[i + 5] >> 4);
      const size_t height = (size_t{map.data[i + 5] & 0x0Fu} << 8) | map.data[i + 6];
      picture.pictureBytes = width * height * 2;
    } else if (code == 0xB8) {
      // time_code (25 bits), then closed_gop.
      picture.closedGroup = (map.data[i + 7] & 0x40) != 0;
    } else if (code == 0) {
      // temporal_reference (10 bits), then picture_coding_type (3 bits).
      picture.codingType = (map.data[i + 5] >> 3) & 7;
      break;
    }
  }
  gst_buffer_unmap(buffer, &map);
  return picture;
}

// Compressed input held for backwards play: a group and the pieces of the
// one before it normally; a stream without I pictures would grow it
// without end.
constexpr gsize kMaxHeldInputBytes = 64 * 1024 * 1024;
// Decoded pictures of one group held at a time: 64 MB of them (about 80
// standard-definition or 16 high-definition pictures); a longer group is
// decoded again for each earlier share of its pictures.
constexpr size_t kMaxGatheredBytes = 64 * 1024 * 1024;
constexpr size_t kMinGatheredPictures = 4;

// Decodes the group list[key, end) and pushes its pictures latest first.
// An open group's leading B pictures are predicted from the last reference
// picture of the group before, so that group's I and P pictures, from
// `before` on, are decoded first and their pictures dropped.
GstFlowReturn DecodeGroup(GstKovalmo* self, const std::vector<GstBuffer*>& list,
                          const std::vector<InputPicture>& kinds, std::optional<size_t> before,
                          size_t key, size_t end) {
  Host& host = *self->host;
  size_t pictures = 0;
  for (size_t i = key; i < end; ++i) pictures += kinds[i].codingType != 0 ? 1 : 0;
  if (kinds[key].pictureBytes != 0) host.reversePictureBytes = kinds[key].pictureBytes;
  size_t lastReference = key;
  for (size_t i = key + 1; i < end; ++i) {
    if (kinds[i].codingType == kIntra || kinds[i].codingType == kPredicted) lastReference = i;
  }
  bool presentationTimes = false;
  for (size_t i = key + 1; i < end && !presentationTimes; ++i) {
    const GstClockTime pts = GST_BUFFER_PTS(list[i]);
    const GstClockTime previous = GST_BUFFER_PTS(list[i - 1]);
    presentationTimes = GST_CLOCK_TIME_IS_VALID(pts) && GST_CLOCK_TIME_IS_VALID(previous) && pts < previous;
  }
  const size_t share =
      host.reversePictureBytes == 0
          ? kMinGatheredPictures
          : std::max(kMaxGatheredBytes / host.reversePictureBytes, kMinGatheredPictures);
  GstFlowReturn flow = GST_FLOW_OK;
  // The latest share first: each pass decodes the whole group and keeps
  // only its share of the pictures.
  for (size_t shareEnd = pictures; flow == GST_FLOW_OK;) {
    const size_t shareStart = shareEnd > share ? shareEnd - share : 0;
    host.filter.DiscardDecoder();
    host.videoDownstream.DropGathered();
    bool discontinuity = true;
    if (before) {
      for (size_t i = *before; i < key && flow == GST_FLOW_OK; ++i) {
        if (kinds[i].codingType != kIntra && kinds[i].codingType != kPredicted) continue;
        flow = Decode(self, gst_buffer_ref(list[i]), discontinuity);
        discontinuity = false;
      }
    }
    host.videoDownstream.SetGatherWindow(0, SIZE_MAX);
    if (flow == GST_FLOW_OK) flow = Decode(self, gst_buffer_ref(list[key]), discontinuity);
    if (before) {
      // The I picture has just let the earlier group's last reference
      // picture out; the group's own pictures follow.
      host.videoDownstream.DropGathered();
      if (!GST_BUFFER_PTS_IS_VALID(list[key]) && GST_BUFFER_DTS_IS_VALID(list[key]))
        host.filter.SetRunningTime(static_cast<int64_t>(GST_BUFFER_DTS(list[key])) / kNsPer100);
    }
    host.videoDownstream.SetGatherWindow(shareStart, shareEnd - shareStart);
    // A B picture after the group's last reference picture and shown after
    // it is predicted from a later one, which the demuxer left out as lying
    // beyond the segment's end. Only presentation times tell: times that
    // never fall in stream order are decode times (AVI), or there are no B
    // pictures.
    const GstClockTime newest = GST_BUFFER_PTS(list[lastReference]);
    for (size_t i = key + 1; i < end && flow == GST_FLOW_OK; ++i) {
      const GstClockTime pts = GST_BUFFER_PTS(list[i]);
      if (i > lastReference && presentationTimes && GST_CLOCK_TIME_IS_VALID(pts) &&
          GST_CLOCK_TIME_IS_VALID(newest) && pts > newest)
        continue;
      flow = Decode(self, gst_buffer_ref(list[i]), false);
    }
    // The group's last reference picture waits for a successor that is not
    // part of this group.
    host.filter.FlushDecoder();
    const GstFlowReturn pushed = host.videoDownstream.PushGathered();
    if (flow == GST_FLOW_OK) flow = pushed;
    if (shareStart == 0) break;
    shareEnd = shareStart;
  }
  host.videoDownstream.SetGatherWindow(0, SIZE_MAX);
  return flow;
}

// Backwards play: the demuxer sends the stream in fragments, latest first,
// each in stream order and flagged as a discontinuity. Each group of
// pictures from an I picture on is decoded forwards as usual, and its
// pictures leave in reverse order; what precedes a fragment's first I
// picture belongs to the group that the next (earlier) fragment completes.
// The first open group of a fragment waits for that fragment too, which
// holds the reference picture its leading B pictures need. `last`: no
// earlier fragment follows.
GstFlowReturn DecodeBackwards(GstKovalmo* self, bool last) {
  Host& host = *self->host;
  // A fragment cut short joins nothing earlier: it is decoded as if last.
  last = last || host.reverseFragmentCut;
  std::vector<GstBuffer*> list = std::move(host.reverseFragment);
  host.reverseFragment.clear();
  host.reverseFragmentBytes = 0;
  host.reverseFragmentCut = false;
  list.insert(list.end(), host.reverseTail.begin(), host.reverseTail.end());
  host.reverseTail.clear();
  std::vector<InputPicture> kinds;
  std::vector<size_t> keys;
  kinds.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    kinds.push_back(ReadInputPicture(list[i]));
    if (kinds.back().codingType == kIntra) keys.push_back(i);
  }
  const auto open = [&](size_t key, size_t end) {
    if (kinds[key].closedGroup) return false;
    for (size_t i = key + 1; i < end; ++i) {
      if (kinds[i].codingType == kBidirectional) return true;
      if (kinds[i].codingType != 0) return false;
    }
    return false;
  };
  GstFlowReturn flow = GST_FLOW_OK;
  size_t end = list.size();
  for (size_t g = keys.size(); g > 0 && flow == GST_FLOW_OK; --g) {
    const size_t key = keys[g - 1];
    const bool leadingB = open(key, end);
    if (g == 1 && leadingB && !last) break;
    const std::optional<size_t> before =
        leadingB && g > 1 ? std::optional<size_t>(keys[g - 2]) : std::nullopt;
    flow = DecodeGroup(self, list, kinds, before, key, end);
    end = key;
  }
  // What has no key picture yet waits for the earlier fragment, within
  // bounds.
  size_t kept = flow == GST_FLOW_OK && !last ? end : 0;
  gsize held = 0;
  for (size_t i = 0; i < kept; ++i) held += gst_buffer_get_size(list[i]);
  if (held > kMaxHeldInputBytes) {
    GST_WARNING_OBJECT(self, "no I picture in %" G_GSIZE_FORMAT " bytes: dropped", held);
    kept = 0;
  }
  host.reverseTail.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(kept));
  for (size_t i = kept; i < list.size(); ++i) gst_buffer_unref(list[i]);
  return flow;
}

// The picture that starts in a buffer of elementary video, when exactly
// one does (the two fields of a frame count as one).
struct PictureOrder {
  int codingType = 0;  // 0: none or several
  int temporalReference = 0;
};

PictureOrder ReadPictureOrder(GstBuffer* buffer) {
  PictureOrder order;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return order;
  bool several = false;
  for (gsize i = 0; i + 5 < map.size && !several; ++i) {
    if (map.data[i] != 0 || map.data[i + 1] != 0 || map.data[i + 2] != 1 || map.data[i + 3] != 0) continue;
    // temporal_reference (10 bits), then picture_coding_type (3 bits).
    const int reference = (map.data[i + 4] << 2) | (map.data[i + 5] >> 6);
    const int type = (map.data[i + 5] >> 3) & 7;
    if (order.codingType == 0) {
      order = {type, reference};
    } else {
      several = reference != order.temporalReference || type != order.codingType;
    }
  }
  gst_buffer_unmap(buffer, &map);
  if (several) order.codingType = 0;
  return order;
}

// A B picture is shown before the reference picture that precedes it in
// the stream, and predicted from it. One shown after it is predicted from a
// later reference picture that is missing: a demuxer stopping at a
// segment's end leaves that one out (with its group header, where the
// temporal references restart) but sends the B pictures before the stop.
// Decoded from the references at hand, they would show a wrong picture.
bool LacksLaterReference(Host& host, GstBuffer* buffer) {
  const PictureOrder order = ReadPictureOrder(buffer);
  const GstClockTime time = GST_BUFFER_PTS(buffer);
  switch (order.codingType) {
    case kIntra:
    case kPredicted:
      host.lastReferenceOrder = order.temporalReference;
      host.lastReferenceTime = time;
      return false;
    case kBidirectional: {
      if (host.lastReferenceOrder && order.temporalReference > *host.lastReferenceOrder) return true;
      if (!GST_CLOCK_TIME_IS_VALID(time) || !GST_CLOCK_TIME_IS_VALID(host.lastReferenceTime)) return false;
      if (time < host.lastReferenceTime) host.presentationTimes = true;
      return host.presentationTimes && time > host.lastReferenceTime;
    }
    default:
      host.lastReferenceOrder.reset();
      host.lastReferenceTime = GST_CLOCK_TIME_NONE;
      return false;
  }
}

void DropBackwardsInput(Host& host) {
  for (GstBuffer* buffer : host.reverseFragment) gst_buffer_unref(buffer);
  for (GstBuffer* buffer : host.reverseTail) gst_buffer_unref(buffer);
  host.reverseFragment.clear();
  host.reverseFragmentBytes = 0;
  host.reverseFragmentCut = false;
  host.reverseTail.clear();
}

GstFlowReturn VideoChain(GstPad* /*pad*/, GstObject* parent, GstBuffer* buffer) {
  GstKovalmo* self = Self(parent);
  Host& host = *self->host;
  if (host.rate >= 0) {
    if (host.elementaryInput && LacksLaterReference(host, buffer)) {
      GST_DEBUG_OBJECT(self, "B picture at %" GST_TIME_FORMAT " lacks its later reference: dropped",
                       GST_TIME_ARGS(GST_BUFFER_PTS(buffer)));
      host.discontPending = host.discontPending || GST_BUFFER_IS_DISCONT(buffer);
      gst_buffer_unref(buffer);
      return GST_FLOW_OK;
    }
    return Decode(self, buffer, GST_BUFFER_IS_DISCONT(buffer));
  }
  GstFlowReturn flow = GST_FLOW_OK;
  if (GST_BUFFER_IS_DISCONT(buffer) && !host.reverseFragment.empty()) flow = DecodeBackwards(self, false);
  host.reverseFragment.push_back(buffer);
  host.reverseFragmentBytes += gst_buffer_get_size(buffer);
  // A fragment too large to hold loses its earliest pictures.
  size_t dropped = 0;
  while (host.reverseFragmentBytes > kMaxHeldInputBytes && dropped + 1 < host.reverseFragment.size()) {
    host.reverseFragmentBytes -= gst_buffer_get_size(host.reverseFragment[dropped]);
    gst_buffer_unref(host.reverseFragment[dropped]);
    ++dropped;
  }
  if (dropped > 0) {
    host.reverseFragmentCut = true;
    GST_WARNING_OBJECT(self, "backwards fragment too large: %zu buffers dropped", dropped);
    host.reverseFragment.erase(host.reverseFragment.begin(),
                               host.reverseFragment.begin() + static_cast<std::ptrdiff_t>(dropped));
  }
  return flow;
}

gboolean VideoSinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  GstKovalmo* self = Self(parent);
  Host& host = *self->host;
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
      GstCaps* caps = nullptr;
      gst_event_parse_caps(event, &caps);
      const std::optional<MediaType> type = InputTypeFromCaps(caps);
      gst_event_unref(event);
      if (!type) return FALSE;
      host.elementaryInput = *type == kovalmo::ElementaryVideoType();
      kovalmo::CVideoInputPin& in = *host.filter.VideoInput();
      if (in.IsConnected() && in.ConnectionType() == *type) return TRUE;
      in.Disconnect();
      return in.ReceiveConnection(*type) == S_OK;
    }
    case GST_EVENT_SEGMENT: {
      const GstSegment* segment = nullptr;
      gst_event_parse_segment(event, &segment);
      const auto toTime = [](guint64 t) {
        return t == GST_CLOCK_TIME_NONE ? int64_t{-1} : static_cast<int64_t>(t) / kNsPer100;
      };
      host.filter.VideoInput()->NewSegment(toTime(segment->start), toTime(segment->stop),
                                           segment->rate);
      host.videoDownstream.SetSegment(*segment);
      host.rate = segment->rate;
      host.videoDownstream.SetGathering(segment->rate < 0);
      GST_OBJECT_LOCK(self);
      host.segment = *segment;
      const std::shared_ptr<PadDownstream> line21 = host.line21Downstream;
      GST_OBJECT_UNLOCK(self);
      if (line21) line21->SetSegment(*segment);
      gst_event_unref(event);
      return TRUE;
    }
    case GST_EVENT_FLUSH_START:
      FollowLinks(self);
      host.filter.VideoInput()->BeginFlush();
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_FLUSH_STOP:
      // Nothing from before a flush is shown or predicted from: the decoder
      // waits for the next picture header and the next I picture.
      host.filter.DiscardDecoder();
      DropBackwardsInput(host);
      host.lastReferenceOrder.reset();
      host.lastReferenceTime = GST_CLOCK_TIME_NONE;
      host.videoDownstream.DropGathered();
      host.filter.VideoInput()->EndFlush();
      // A flushing seek restarts the stream times; the new pictures must not
      // be pushed behind the old ones.
      host.filter.VideoOutput()->ResetLastTime();
      host.discontPending = true;
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_EOS: {
      if (host.rate < 0) {
        DecodeBackwards(self, true);
        DropBackwardsInput(host);
      }
      FollowLinks(self);
      kovalmo::CVideoOutputPin& out = *host.filter.VideoOutput();
      const HRESULT hr = host.filter.VideoInput()->EndOfStream();
      if (!out.IsConnected() || hr == VFW_E_NOT_CONNECTED) host.videoDownstream.EndOfStream();
      GST_OBJECT_LOCK(self);
      GstPad* line21 = self->line21Out ? GST_PAD(gst_object_ref(self->line21Out)) : nullptr;
      GST_OBJECT_UNLOCK(self);
      // Sinks behind the caption pad wait for end of stream too.
      if (line21) {
        gst_pad_push_event(line21, gst_event_new_eos());
        gst_object_unref(line21);
      }
      gst_event_unref(event);
      return TRUE;
    }
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

GstFlowReturn SubpictureChain(GstPad* /*pad*/, GstObject* parent, GstBuffer* buffer) {
  Host& host = *Self(parent)->host;
  GstMapInfo map;
  HRESULT hr = S_OK;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    MemorySample sample(std::span<uint8_t>(map.data, map.size));
    sample.SetActualDataLength(static_cast<int32_t>(map.size));
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
      const int64_t start = static_cast<int64_t>(GST_BUFFER_PTS(buffer)) / kNsPer100;
      sample.SetTime(&start, nullptr);
    }
    hr = host.filter.SubpictureInput()->Receive(sample);
    gst_buffer_unmap(buffer, &map);
  }
  gst_buffer_unref(buffer);
  return FlowFromResult(hr);
}

gboolean SubpictureSinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  Host& host = *Self(parent)->host;
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
      gst_event_unref(event);
      kovalmo::CSubpictureInputPin& in = *host.filter.SubpictureInput();
      if (in.IsConnected()) return TRUE;
      return in.ReceiveConnection(kovalmo::SubpictureType()) == S_OK;
    }
    case GST_EVENT_FLUSH_START:
      host.filter.SubpictureInput()->BeginFlush();
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_FLUSH_STOP:
      host.filter.SubpictureInput()->EndFlush();
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_SEGMENT:
    case GST_EVENT_EOS:
    case GST_EVENT_STREAM_START:
      // Recorded by the pin's base and not passed on: the video input
      // carries the stream's events.
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_CUSTOM_DOWNSTREAM: {
      const GstStructure* s = gst_event_get_structure(event);
      guint id = 0;
      GBytes* bytes = nullptr;
      if (!s || !gst_structure_has_name(s, kSubpicturePropertyEvent) ||
          !gst_structure_get_uint(s, "id", &id) ||
          !gst_structure_get(s, "data", G_TYPE_BYTES, &bytes, nullptr))
        return gst_pad_event_default(pad, parent, event);
      gsize size = 0;
      const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
      host.filter.SubpictureInput()->Set(AM_KSPROPSETID_DvdSubPic, id, {data, size});
      g_bytes_unref(bytes);
      gst_event_unref(event);
      return TRUE;
    }
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

gboolean VideoSrcEvent(GstPad* /*pad*/, GstObject* parent, GstEvent* event) {
  GstKovalmo* self = Self(parent);
  if (GST_EVENT_TYPE(event) == GST_EVENT_QOS) {
    GstQOSType type;
    gdouble proportion = 0;
    GstClockTimeDiff diff = 0;
    GstClockTime timestamp = 0;
    gst_event_parse_qos(event, &type, &proportion, &diff, &timestamp);
    GST_LOG_OBJECT(self, "renderer lateness %" GST_STIME_FORMAT, GST_STIME_ARGS(diff));
    // The report's time is the late picture's running time; the pin takes it
    // in the pictures' own time, which the segment they went out in gives.
    std::optional<int64_t> lateTime;
    GST_OBJECT_LOCK(self);
    const std::optional<GstSegment> segment = self->host->segment;
    GST_OBJECT_UNLOCK(self);
    guint64 position = 0;
    if (segment && GST_CLOCK_TIME_IS_VALID(timestamp) &&
        gst_segment_position_from_running_time_full(&*segment, GST_FORMAT_TIME, timestamp, &position) == 1)
      lateTime = static_cast<int64_t>(position) / kNsPer100;
    self->host->filter.VideoOutput()->Notify(diff / kNsPer100, lateTime);
  }
  return gst_pad_push_event(self->videoIn, event);
}

gboolean Line21SrcEvent(GstPad* /*pad*/, GstObject* /*parent*/, GstEvent* event) {
  // Quality and seeking belong to the video; the caption pad drops both.
  gst_event_unref(event);
  return TRUE;
}

GstPad* RequestNewPad(GstElement* element, GstPadTemplate* templ, const gchar* /*name*/,
                      const GstCaps* /*caps*/) {
  GstKovalmo* self = GST_KOVALMO(element);
  const gchar* templateName = GST_PAD_TEMPLATE_NAME_TEMPLATE(templ);
  GstPad* pad = nullptr;
  GST_OBJECT_LOCK(self);
  if (std::strcmp(templateName, kLine21OutName) == 0 && !self->line21Out) {
    pad = gst_pad_new_from_template(templ, kLine21OutName);
    gst_pad_set_event_function(pad, Line21SrcEvent);
    gst_pad_use_fixed_caps(pad);
    self->line21Out = pad;
    self->host->line21Downstream =
        std::make_shared<PadDownstream>(element, pad, false, self->videoIn);
    if (self->host->segment) self->host->line21Downstream->SetSegment(*self->host->segment);
  }
  GST_OBJECT_UNLOCK(self);
  if (!pad) return nullptr;
  gst_pad_set_active(pad, TRUE);
  gst_element_add_pad(element, pad);
  return pad;
}

void ReleasePad(GstElement* element, GstPad* pad) {
  GstKovalmo* self = GST_KOVALMO(element);
  GST_OBJECT_LOCK(self);
  if (pad == self->line21Out) {
    self->line21Out = nullptr;
    GST_OBJECT_UNLOCK(self);
    self->host->filter.Line21Output()->Disconnect();
    GST_OBJECT_LOCK(self);
    self->host->line21Downstream.reset();
    GST_OBJECT_UNLOCK(self);
  } else {
    GST_OBJECT_UNLOCK(self);
  }
  gst_element_remove_pad(element, pad);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  GstKovalmo* self = GST_KOVALMO(element);
  Host& host = *self->host;
  switch (transition) {
    case GST_STATE_CHANGE_READY_TO_PAUSED:
      host.discontPending = true;
      host.videoDownstream.SetFlushing(false);
      FollowLinks(self);
      host.filter.Pause();
      break;
    case GST_STATE_CHANGE_PAUSED_TO_READY:
      // A picture waiting for an output buffer lets the streaming thread go,
      // so that the pads can be deactivated.
      host.videoDownstream.SetFlushing(true);
      break;
    case GST_STATE_CHANGE_PAUSED_TO_PLAYING: {
      GstClock* clock = gst_element_get_clock(element);
      host.filter.SetSyncSource(clock ? &host.clock : nullptr);
      if (clock) gst_object_unref(clock);
      host.filter.Run(static_cast<int64_t>(gst_element_get_base_time(element)) / kNsPer100);
      break;
    }
    default:
      break;
  }
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(gst_kovalmo_parent_class)->change_state(element, transition);
  if (result == GST_STATE_CHANGE_FAILURE) return result;
  switch (transition) {
    case GST_STATE_CHANGE_PLAYING_TO_PAUSED:
      host.filter.Pause();
      break;
    case GST_STATE_CHANGE_PAUSED_TO_READY:
      host.filter.Stop();
      host.videoDownstream.ReleasePool();
      break;
    default:
      break;
  }
  return result;
}

void SetColour(GstKovalmo* self, guint prop, gint value) {
  CDecoderFilter& filter = self->host->filter;
  int32_t values[4] = {};
  filter.Get(KSPROPSETID_DecoderPrivate, kPrivateColourControls,
             {reinterpret_cast<uint8_t*>(values), sizeof(values)});
  values[prop - PROP_BRIGHTNESS] = value;
  filter.Set(KSPROPSETID_DecoderPrivate, kPrivateColourControls,
             {reinterpret_cast<const uint8_t*>(values), sizeof(values)});
}

void SetProperty(GObject* object, guint prop, const GValue* value, GParamSpec* pspec) {
  GstKovalmo* self = GST_KOVALMO(object);
  switch (prop) {
    case PROP_CPU_FEATURES: {
      const guint32 word = g_value_get_uint(value);
      self->host->filter.Set(KSPROPSETID_DecoderPrivate, kPrivateCpuFeatures,
                             {reinterpret_cast<const uint8_t*>(&word), sizeof(word)});
      break;
    }
    case PROP_BRIGHTNESS:
    case PROP_CONTRAST:
    case PROP_CB_SHIFT:
    case PROP_CR_SHIFT:
      SetColour(self, prop, g_value_get_int(value));
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop, pspec);
  }
}

void GetProperty(GObject* object, guint prop, GValue* value, GParamSpec* pspec) {
  GstKovalmo* self = GST_KOVALMO(object);
  switch (prop) {
    case PROP_CPU_FEATURES:
      g_value_set_uint(value, self->host->filter.CpuFeatureWord());
      break;
    case PROP_BRIGHTNESS:
    case PROP_CONTRAST:
    case PROP_CB_SHIFT:
    case PROP_CR_SHIFT: {
      int32_t values[4] = {};
      self->host->filter.Get(KSPROPSETID_DecoderPrivate, kPrivateColourControls,
                             {reinterpret_cast<uint8_t*>(values), sizeof(values)});
      g_value_set_int(value, values[prop - PROP_BRIGHTNESS]);
      break;
    }
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop, pspec);
  }
}

gboolean Snapshot(GstKovalmo* self, const gchar* path) {
  if (!path || !*path) return FALSE;
  return self->host->filter.TakeSnapshot(path) ? TRUE : FALSE;
}

void Finalize(GObject* object) {
  GstKovalmo* self = GST_KOVALMO(object);
  DropBackwardsInput(*self->host);
  delete self->host;
  self->host = nullptr;
  G_OBJECT_CLASS(gst_kovalmo_parent_class)->finalize(object);
}

void InstallColourProperty(GObjectClass* klass, guint id, const char* name, const char* blurb) {
  g_object_class_install_property(
      klass, id,
      g_param_spec_int(name, name, blurb, 0, 255, 128,
                       static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                GST_PARAM_MUTABLE_PLAYING)));
}

}  // namespace

static void gst_kovalmo_class_init(GstKovalmoClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  object->finalize = Finalize;

  g_object_class_install_property(
      object, PROP_CPU_FEATURES,
      g_param_spec_uint("cpu-features", "CPU features",
                        "CPU feature word choosing the IDCT and motion compensation (0: portable "
                        "code; default: what this processor supports); takes effect only before "
                        "decoding starts",
                        0, G_MAXUINT32, kovalmo::DetectCpuFeatures(),
                        static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  InstallColourProperty(object, PROP_BRIGHTNESS, "brightness", "Luma offset (128: none)");
  InstallColourProperty(object, PROP_CONTRAST, "contrast", "Luma spread (128: none)");
  InstallColourProperty(object, PROP_CB_SHIFT, "cb-shift", "Cb offset (128: none)");
  InstallColourProperty(object, PROP_CR_SHIFT, "cr-shift", "Cr offset (128: none)");

  // gboolean snapshot(const gchar* path): writes the most recent picture as
  // a BMP file; FALSE when nothing was written.
  g_signal_new_class_handler("snapshot", G_TYPE_FROM_CLASS(klass),
                             static_cast<GSignalFlags>(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION),
                             G_CALLBACK(Snapshot), nullptr, nullptr, nullptr, G_TYPE_BOOLEAN, 1,
                             G_TYPE_STRING);

  gst_element_class_add_static_pad_template(element, &videoInTemplate);
  gst_element_class_add_static_pad_template(element, &videoOutTemplate);
  gst_element_class_add_static_pad_template(element, &line21OutTemplate);
  gst_element_class_set_static_metadata(
      element, kLongName, "Codec/Decoder/Video",
      "Decodes MPEG-2 video, plain or in DVD packs, to YUY2 pictures", "Kestrelvan");
  element->change_state = ChangeState;
  element->request_new_pad = RequestNewPad;
  element->release_pad = ReleasePad;
  GST_DEBUG_CATEGORY_INIT(kovalmo_debug, kElementName, 0, kLongName);
}

static void gst_kovalmo_init(GstKovalmo* self) {
  self->videoIn = gst_pad_new_from_static_template(&videoInTemplate, kVideoInName);
  gst_pad_set_chain_function(self->videoIn, VideoChain);
  gst_pad_set_event_function(self->videoIn, VideoSinkEvent);
  gst_element_add_pad(GST_ELEMENT(self), self->videoIn);

  self->videoOut = gst_pad_new_from_static_template(&videoOutTemplate, kVideoOutName);
  gst_pad_set_event_function(self->videoOut, VideoSrcEvent);
  gst_pad_use_fixed_caps(self->videoOut);
  gst_element_add_pad(GST_ELEMENT(self), self->videoOut);

  self->subpictureIn = gst_pad_new_from_static_template(&subpictureInTemplate, kSubpictureInName);
  gst_pad_set_chain_function(self->subpictureIn, SubpictureChain);
  gst_pad_set_event_function(self->subpictureIn, SubpictureSinkEvent);
  gst_element_add_pad(GST_ELEMENT(self), self->subpictureIn);

  self->line21Out = nullptr;
  self->host = new Host(GST_ELEMENT(self), self->videoOut);
}

gboolean gst_kovalmo_register(GstPlugin* plugin) {
  return gst_element_register(plugin, kElementName, kRank, GST_TYPE_KOVALMO);
}
