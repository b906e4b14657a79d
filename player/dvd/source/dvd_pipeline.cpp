#include "player/dvd/source/dvd_pipeline.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <array>

#include "filter/gst/caps.h"
#include "player/dvd/captions/line21_element.h"
#include "player/dvd/source/channel_order.h"
#include "player/dvd/source/dvd_source.h"

namespace solvanta::dvd {
namespace {

struct DecoderChoice {
  const char* capsName;
  std::array<const char*, 2> chains;  // tried in order; the first that exists is used
};

constexpr DecoderChoice kDecoders[] = {
    {"audio/x-ac3", {"ac3parse ! a52dec", "ac3parse ! avdec_ac3"}},
    {"audio/mpeg", {"mpegaudioparse ! mpg123audiodec", "mpegaudioparse ! avdec_mp2float"}},
    {"audio/x-dts", {"dcaparse ! dtsdec", "dcaparse ! avdec_dca"}},
    {"audio/x-private1-lpcm", {"dvdlpcmdec", nullptr}},
};

GstElement* MakeDecoder(GstCaps* caps) {
  const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  if (s) {
    for (const DecoderChoice& choice : kDecoders) {
      if (!gst_structure_has_name(s, choice.capsName)) continue;
      for (const char* chain : choice.chains) {
        if (!chain) continue;
        GError* error = nullptr;
        GstElement* bin = gst_parse_bin_from_description(chain, TRUE, &error);
        if (error) {
          g_error_free(error);
          if (bin) gst_object_unref(bin);
          continue;
        }
        if (bin) return bin;
      }
    }
  }
  // Silence before the first audio pack passes as it is.
  if (s && gst_structure_has_name(s, "audio/x-raw")) return gst_element_factory_make("identity", nullptr);
  // No decoder for this format: its sound is dropped, the gaps still pass.
  GstElement* drop = gst_element_factory_make("identity", nullptr);
  g_object_set(drop, "drop-probability", 1.0f, nullptr);
  return drop;
}

GstElement* Make(const char* factory, const char* name, std::string* error) {
  GstElement* element = gst_element_factory_make(factory, name);
  if (!element && error) *error += std::string(error->empty() ? "" : "; ") + "missing element " + factory;
  return element;
}

void SetQueueLimits(GstElement* queue) {
  // The source pushes all streams from one thread: each branch needs room
  // for what the disc interleaves ahead of it (under a second on a DVD).
  g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
               static_cast<guint64>(3 * GST_SECOND), nullptr);
}

}  // namespace

std::unique_ptr<DvdPipeline> DvdPipeline::Build(std::unique_ptr<PackReader> reader,
                                                GstElement* videoSink, GstElement* audioSink,
                                                std::string* error) {
  std::string why;
  if (videoSink) gst_object_ref_sink(videoSink);
  if (audioSink) gst_object_ref_sink(audioSink);
  std::unique_ptr<DvdPipeline> p(new DvdPipeline);
  auto fail = [&](const std::string& text) -> std::unique_ptr<DvdPipeline> {
    if (error) *error = text;
    if (videoSink) gst_object_unref(videoSink);
    if (audioSink) gst_object_unref(audioSink);
    return nullptr;
  };
  if (!videoSink || !audioSink) return fail("no video or audio sink was given");
  if (!RegisterDvdSource()) return fail("the DVD source could not be registered");

  p->pipeline_ = gst_pipeline_new("dvd");
  p->source_ = Make(kDvdSourceElement, "dvd-source", &why);
  GstElement* kovalmo = Make(kovalmo::gst::kElementName, "kovalmo", &why);
  GstElement* videoQueue = Make("queue", "video-queue", &why);
  GstElement* spuQueue = Make("queue", "subpicture-queue", &why);
  p->audioDecoder_ = Make("identity", nullptr, &why);
  p->audioQueue_ = Make("queue", "audio-queue", &why);
  GstElement* convert = Make("audioconvert", nullptr, &why);
  p->mixer_ = Make("capsfilter", "channel-mix", &why);
  GstElement* downmix = Make("audioconvert", nullptr, &why);
  GstElement* resample = Make("audioresample", nullptr, &why);
  p->volume_ = Make("volume", "volume", &why);
  p->balance_ = Make("audiopanorama", "balance", &why);
  GstElement* convertOut = Make("audioconvert", nullptr, &why);
  GstElement* all[] = {p->source_,  kovalmo,       videoQueue, spuQueue,   p->audioDecoder_,
                       p->audioQueue_, convert,    p->mixer_,  downmix,    resample,
                       p->volume_, p->balance_, convertOut};
  if (!why.empty()) {
    for (GstElement* e : all)
      if (e) gst_object_unref(gst_object_ref_sink(e));
    return fail(why);
  }
  for (GstElement* e : all) gst_bin_add(GST_BIN(p->pipeline_), e);
  gst_bin_add_many(GST_BIN(p->pipeline_), videoSink, audioSink, nullptr);
  // The bin holds the sinks now; drop the references taken above.
  gst_object_unref(videoSink);
  gst_object_unref(audioSink);
  SetQueueLimits(videoQueue);
  SetQueueLimits(spuQueue);
  SetQueueLimits(p->audioQueue_);
  // The karaoke mix works on float samples with all of the stream's channels.
  GstCaps* mixCaps = gst_caps_from_string("audio/x-raw, format=(string)F32LE, layout=(string)interleaved");
  g_object_set(p->mixer_, "caps", mixCaps, nullptr);
  gst_caps_unref(mixCaps);

  struct Link {
    GstElement* from;
    const char* fromPad;
    GstElement* to;
    const char* toPad;
    // The audio caps are known only once the decoder for the chosen stream is in.
    bool decided = true;
  };
  const Link links[] = {
      {p->source_, "video", videoQueue, "sink"},
      {videoQueue, "src", kovalmo, kovalmo::gst::kVideoInName},
      {p->source_, "subpicture", spuQueue, "sink"},
      {spuQueue, "src", kovalmo, kovalmo::gst::kSubpictureInName},
      {kovalmo, kovalmo::gst::kVideoOutName, videoSink, nullptr},
      // Raw audio first: linking it after the compressed side would ask
      // the source's audio caps of the converters.
      {convert, nullptr, p->mixer_, nullptr},
      {p->mixer_, nullptr, downmix, nullptr},
      {downmix, nullptr, resample, nullptr},
      {resample, nullptr, p->volume_, nullptr},
      {p->volume_, nullptr, p->balance_, nullptr},
      {p->balance_, nullptr, convertOut, nullptr},
      {convertOut, nullptr, audioSink, nullptr},
      {p->audioQueue_, "src", convert, "sink", false},
      {p->audioDecoder_, "src", p->audioQueue_, "sink", false},
      {p->source_, "audio", p->audioDecoder_, "sink", false},
  };
  for (const Link& l : links) {
    if (!gst_element_link_pads_full(l.from, l.fromPad, l.to, l.toPad,
                                    l.decided ? GST_PAD_LINK_CHECK_DEFAULT : GST_PAD_LINK_CHECK_NOTHING)) {
      if (error) {
        *error = std::string("the DVD pipeline could not link ") + GST_ELEMENT_NAME(l.from) + " to " +
                 GST_ELEMENT_NAME(l.to);
      }
      return nullptr;
    }
  }
  // Closed captions: the decoder sits between Kovalmo and the video sink,
  // passing the pictures untouched until captions are turned on. Without it
  // the pipeline plays as before, only without captions.
  if (captions::RegisterLine21Decoder()) {
    GstElement* line21 = gst_element_factory_make(captions::kLine21DecoderElement, "line21-decoder");
    if (line21) {
      gst_bin_add(GST_BIN(p->pipeline_), line21);
      gst_element_unlink(kovalmo, videoSink);
      if (gst_element_link_pads(kovalmo, kovalmo::gst::kVideoOutName, line21, captions::kLine21VideoSinkPad) &&
          gst_element_link_pads(line21, "src", videoSink, nullptr) &&
          gst_element_link_pads(kovalmo, kovalmo::gst::kLine21OutName, line21, captions::kLine21SinkPad)) {
        p->line21_ = line21;
      } else {
        gst_element_unlink(kovalmo, line21);
        gst_element_unlink(line21, videoSink);
        gst_bin_remove(GST_BIN(p->pipeline_), line21);
        if (!gst_element_link_pads(kovalmo, kovalmo::gst::kVideoOutName, videoSink, nullptr)) {
          if (error) *error = "the DVD pipeline could not link kovalmo to the video sink";
          return nullptr;
        }
      }
    }
  }
  p->kovalmo_ = kovalmo;
  p->videoSink_ = videoSink;
  p->audioSink_ = audioSink;
  SetDvdSourceReader(p->source_, std::move(reader));
  DvdPipeline* self = p.get();
  SetDvdAudioFormatHandler(p->source_, [self](GstCaps* caps) { self->ReplaceAudioDecoder(caps); });
  SetDvdShownPosition(p->source_, [self]() -> std::optional<int64_t> {
    gint64 position = -1;
    if (!gst_element_query_position(self->videoSink_, GST_FORMAT_TIME, &position) || position < 0) return std::nullopt;
    return position;
  });
  // The mix is applied to the samples themselves: changing a converter's
  // matrix would renegotiate the decoder through the audio queue, which
  // blocks the source's task while the pipeline prerolls.
  GstPad* mixOut = gst_element_get_static_pad(p->mixer_, "src");
  gst_pad_add_probe(
      mixOut, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* pipeline = static_cast<DvdPipeline*>(data);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
          GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
          if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            GstAudioInfo audio;
            std::vector<GstAudioChannelPosition> positions;
            if (caps && gst_audio_info_from_caps(&audio, caps))
              positions.assign(audio.position, audio.position + std::clamp(audio.channels, 0, 64));
            pipeline->SetMixChannels(std::move(positions));
          }
          return GST_PAD_PROBE_OK;
        }
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GST_PAD_PROBE_INFO_DATA(info) = pipeline->Mix(buffer);
        return GST_PAD_PROBE_OK;
      },
      self, nullptr);
  gst_object_unref(mixOut);
  return p;
}

DvdPipeline::~DvdPipeline() {
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  gst_object_unref(pipeline_);
}

void DvdPipeline::ReplaceAudioDecoder(GstCaps* caps) {
  const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  const std::string kind = s ? gst_structure_get_name(s) : "";
  if (kind == audioKind_) return;
  audioKind_ = kind;
  GstElement* next = MakeDecoder(caps);
  GstPad* sourcePad = gst_element_get_static_pad(source_, "audio");
  GstPad* peer = gst_pad_get_peer(sourcePad);
  if (peer) {
    gst_pad_unlink(sourcePad, peer);
    gst_object_unref(peer);
  }
  gst_element_unlink(audioDecoder_, audioQueue_);
  gst_element_set_state(audioDecoder_, GST_STATE_NULL);
  gst_bin_remove(GST_BIN(pipeline_), audioDecoder_);
  audioDecoder_ = next;
  // Running before it is linked, so that the stream's sticky events reach
  // it instead of a flushing pad. The source's task runs from the moment the
  // pipeline starts to pause, when the pipeline's own state is still READY.
  gst_bin_add(GST_BIN(pipeline_), next);
  gst_element_set_state(next, GST_STATE_PAUSED);
  gst_element_sync_state_with_parent(next);
  gst_element_link_pads_full(next, "src", audioQueue_, "sink", GST_PAD_LINK_CHECK_NOTHING);
  GstPad* sink = gst_element_get_static_pad(next, "sink");
  gst_pad_link_full(sourcePad, sink, GST_PAD_LINK_CHECK_NOTHING);
  gst_object_unref(sink);
  gst_object_unref(sourcePad);
}

bool DvdPipeline::Run() {
  SetDvdSourceRate(source_, 1.0);
  return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool DvdPipeline::Pause() {
  return gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool DvdPipeline::ResetStop() {
  // Paused, with the source reading from the start again. (A trip through
  // READY would do it too, but the decoder delivers nothing after one.)
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return false;
  return RestartDvdSource(source_);
}

bool DvdPipeline::Scan(double rate) {
  if (!(rate > 0 || rate < 0) || rate == 1.0) return false;
  SetDvdSourceRate(source_, rate);
  return true;
}

bool DvdPipeline::StepFrame() {
  GstState state = GST_STATE_NULL;
  gst_element_get_state(pipeline_, &state, nullptr, 0);
  if (state != GST_STATE_PAUSED) return false;
  // The audio sink steps along by a frame's time, so that the source, which
  // feeds both, is not held up by a full audio queue.
  gst_element_send_event(audioSink_, gst_event_new_step(GST_FORMAT_TIME, GST_SECOND / 25, 1.0, TRUE, FALSE));
  return gst_element_send_event(videoSink_, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
}

void DvdPipeline::EndStill() { EndDvdStill(source_); }

void DvdPipeline::SetChannelMix(std::vector<std::vector<float>> rows) {
  std::lock_guard guard(mixLock_);
  mix_ = std::move(rows);
  UpdateSampleMix();
}

void DvdPipeline::SetMixChannels(std::vector<GstAudioChannelPosition> positions) {
  std::lock_guard guard(mixLock_);
  positions_ = std::move(positions);
  UpdateSampleMix();
}

void DvdPipeline::UpdateSampleMix() {
  sampleMix_.clear();
  if (positions_.size() < 2 || mix_.size() != 2) return;
  sampleMix_ = MixInSampleOrder(mix_, positions_);
  const std::vector<std::size_t> order = DiscChannelOrder(positions_);
  outputs_ = order.empty() ? std::array<std::size_t, 2>{0, 1} : std::array<std::size_t, 2>{order[0], order[1]};
}

GstBuffer* DvdPipeline::Mix(GstBuffer* buffer) {
  std::unique_lock guard(mixLock_);
  if (sampleMix_.size() != 2) return buffer;
  const std::size_t channels = positions_.size();
  buffer = gst_buffer_make_writable(buffer);
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return buffer;
  // The front pair become the rows' sums; the other channels fall silent,
  // so the stereo downmix after this carries the mix alone.
  auto* samples = reinterpret_cast<float*>(map.data);
  const std::size_t frames = map.size / (sizeof(float) * channels);
  for (std::size_t f = 0; f < frames; ++f) {
    float* frame = samples + f * channels;
    float out[2] = {0, 0};
    for (std::size_t row = 0; row < 2; ++row)
      for (std::size_t c = 0; c < channels; ++c) out[row] += sampleMix_[row][c] * frame[c];
    std::fill(frame, frame + channels, 0.0f);
    frame[outputs_[0]] = out[0];
    frame[outputs_[1]] = out[1];
  }
  gst_buffer_unmap(buffer, &map);
  return buffer;
}

bool DvdPipeline::SetClosedCaptions(bool on) {
  if (!line21_) return false;
  g_object_set(line21_, captions::kLine21ServiceProperty, on ? TRUE : FALSE, nullptr);
  return true;
}

std::pair<int, int> DvdPipeline::VideoSize() const {
  GstPad* out = gst_element_get_static_pad(kovalmo_, kovalmo::gst::kVideoOutName);
  if (!out) return {0, 0};
  GstCaps* caps = gst_pad_get_current_caps(out);
  gst_object_unref(out);
  int width = 0, height = 0;
  if (caps && gst_caps_get_size(caps) > 0) {
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
  }
  if (caps) gst_caps_unref(caps);
  return {width, height};
}

void DvdPipeline::SetVolume(double fraction) {
  g_object_set(volume_, "volume", std::clamp(fraction, 0.0, 1.0), nullptr);
}

void DvdPipeline::SetBalance(double balance) {
  g_object_set(balance_, "panorama", static_cast<gfloat>(std::clamp(balance, -1.0, 1.0)), nullptr);
}

}  // namespace solvanta::dvd
