#include "player/playback/graph/playbin_graph.h"

#include <gst/audio/streamvolume.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstring>

// Playback diagnostics, off unless enabled ("solvanta.playback.info=true").
Q_LOGGING_CATEGORY(lcPlayback, "solvanta.playback", QtWarningMsg)

namespace solvanta::graph {
namespace {

constexpr gint64 kNsPer100ns = 100;
// playsink's queue in front of the video sink, and how long the start of
// playback waits for the decoder to fill it.
constexpr const char* kPictureQueueName = "vqueue";
constexpr int kPicturesAheadTimeoutMs = 1000;
constexpr gulong kPicturesAheadPollUs = 2000;

// An element's name as the graph names it by default: its factory's name
// and a number.
bool HasDefaultName(GstElement* element, GstElementFactory* factory) {
  const QString name = QString::fromUtf8(GST_OBJECT_NAME(element));
  const QString factoryName = QString::fromUtf8(GST_OBJECT_NAME(factory));
  if (!name.startsWith(factoryName)) return false;
  const QString rest = name.mid(factoryName.size());
  return !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); });
}

bool LooksLikeUrl(const QString& target) {
  const qsizetype scheme = target.indexOf(QStringLiteral("://"));
  return scheme > 1 && QUrl(target).isValid();
}

// Backwards play needs a demuxer that answers a seek with a negative rate
// by sending the stream in fragments, latest first. These do (GStreamer
// 1.22, checked with MPEG video through Kovalmo and the stock decoder);
// the MPEG video parser does it alone for elementary streams. The
// transport-stream demuxer refuses such seeks. The program-stream demuxer
// accepts them but, on some files, sends nothing from near the end and
// only the reference pictures elsewhere, whichever decoder follows; the
// others are untried.
constexpr const char* kBackwardsReaders[] = {"matroskademux", "qtdemux", "avidemux", "mpegvideoparse"};

enum class BackwardsRole { None, Reader, Blocker };

BackwardsRole RoleInBackwardsPlay(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory == nullptr) return BackwardsRole::None;
  const char* name = GST_OBJECT_NAME(factory);
  for (const char* reader : kBackwardsReaders) {
    if (g_strcmp0(name, reader) == 0) return BackwardsRole::Reader;
  }
  const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  return klass != nullptr && std::strstr(klass, "Demux") != nullptr ? BackwardsRole::Blocker
                                                                    : BackwardsRole::None;
}

template <typename Visit>
void ForEachElement(GstElement* bin, Visit visit) {
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
  GValue item = G_VALUE_INIT;
  bool done = false;
  while (!done) {
    switch (gst_iterator_next(it, &item)) {
      case GST_ITERATOR_OK:
        done = !visit(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
        break;
      case GST_ITERATOR_RESYNC:
        gst_iterator_resync(it);
        break;
      default:
        done = true;
        break;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(it);
}

// Kovalmo already filters the combing out of interlaced frames; playbin's
// own deinterlacer on top would turn each frame into two field pictures,
// doubling the picture rate and the work per frame, and make a frame step
// move by a field.
void KeepFramesWhole(GstElement* playbin) {
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(playbin), "flags");
  if (spec == nullptr || !G_IS_PARAM_SPEC_FLAGS(spec)) return;
  const GFlagsValue* deinterlace =
      g_flags_get_value_by_nick(G_PARAM_SPEC_FLAGS(spec)->flags_class, "deinterlace");
  if (deinterlace == nullptr) return;
  guint flags = 0;
  g_object_get(playbin, "flags", &flags, nullptr);
  g_object_set(playbin, "flags", flags & ~deinterlace->value, nullptr);
}

// The audio sink: audioconvert ! stereo ! audiopanorama ! sink. The
// panorama in its simple method attenuates the far channel as a balance
// control does; it gets stereo so that a mono stream is placed too. It sits
// in the sink bin because playbin's filter slot did not reliably carry the
// stream through it. Without the panorama element the sink is used bare.
GstElement* MakeAudioSink(GstElement* sink, GstElement** panorama) {
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* stereo = gst_element_factory_make("capsfilter", nullptr);
  GstElement* pan = gst_element_factory_make("audiopanorama", nullptr);
  if (convert == nullptr || stereo == nullptr || pan == nullptr) {
    for (GstElement* element : {convert, stereo, pan}) {
      if (element != nullptr) gst_object_unref(gst_object_ref_sink(element));
    }
    return sink;
  }
  GstCaps* caps = gst_caps_from_string("audio/x-raw,channels=2");
  g_object_set(stereo, "caps", caps, nullptr);
  gst_caps_unref(caps);
  gst_util_set_object_arg(G_OBJECT(pan), "method", "simple");
  GstElement* bin = gst_bin_new("Balance");
  gst_bin_add_many(GST_BIN(bin), convert, stereo, pan, sink, nullptr);
  gst_element_link_many(convert, stereo, pan, sink, nullptr);
  GstPad* pad = gst_element_get_static_pad(convert, "sink");
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
  gst_object_unref(pad);
  *panorama = pan;
  return bin;
}

// An accurate flushing seek at `rate` from `position`: forward the segment
// runs on to the end, backward it runs from the start up to the position.
gboolean SeekFrom(GstElement* playbin, double rate, gint64 position) {
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  return rate > 0 ? gst_element_seek(playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, position,
                                     GST_SEEK_TYPE_SET, static_cast<gint64>(GST_CLOCK_TIME_NONE))
                  : gst_element_seek(playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0,
                                     GST_SEEK_TYPE_SET, position);
}

}  // namespace

PlaybinGraph::PlaybinGraph(int prerollTimeoutMs) : prerollTimeoutMs_(prerollTimeoutMs) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
}

PlaybinGraph::~PlaybinGraph() {
  Shutdown();
  if (videoSink_ != nullptr) gst_object_unref(videoSink_);
  if (audioSink_ != nullptr) gst_object_unref(audioSink_);
}

void PlaybinGraph::SetEventsWaiting(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  eventsWaiting_ = std::move(callback);
}

void PlaybinGraph::SetVideoSink(GstElement* sink) {
  if (videoSink_ != nullptr) gst_object_unref(videoSink_);
  videoSink_ = sink != nullptr ? GST_ELEMENT(gst_object_ref_sink(sink)) : nullptr;
}

void PlaybinGraph::SetAudioSink(GstElement* sink) {
  if (audioSink_ != nullptr) gst_object_unref(audioSink_);
  audioSink_ = sink != nullptr ? GST_ELEMENT(gst_object_ref_sink(sink)) : nullptr;
}

QString PlaybinGraph::ErrorText() const {
  std::lock_guard lock(mutex_);
  return errorText_;
}

Result PlaybinGraph::Render(const QString& pathOrUrl) {
  const Result result = Build(pathOrUrl);
  if (Failed(result)) TearDown();
  return result;
}

Result PlaybinGraph::RenderWithAsfReader(const QString& path) {
  if (LooksLikeUrl(path)) return kFail;
  const Result result = Render(path);
  if (Failed(result)) return result;
  if (asfDemuxer_.load() == nullptr) {
    // Not a Windows Media file after all: the reader route fails quietly
    // and the caller renders the file the ordinary way.
    TearDown();
    return kFail;
  }
  return result;
}

Result PlaybinGraph::Build(const QString& pathOrUrl) {
  TearDown();
  {
    std::lock_guard lock(mutex_);
    errorText_.clear();
  }
  QByteArray uri;
  if (LooksLikeUrl(pathOrUrl)) {
    uri = pathOrUrl.toUtf8();
  } else {
    const QFileInfo file(pathOrUrl);
    if (!file.isFile()) {
      std::lock_guard lock(mutex_);
      errorText_ = QStringLiteral("No such file: %1").arg(pathOrUrl);
      return kFileNotFound;
    }
    GError* error = nullptr;
    gchar* fileUri = gst_filename_to_uri(QFile::encodeName(file.absoluteFilePath()).constData(), &error);
    if (fileUri == nullptr) {
      g_clear_error(&error);
      return kInvalidArg;
    }
    uri = fileUri;
    g_free(fileUri);
  }

  playbin_ = gst_element_factory_make("playbin", nullptr);
  if (playbin_ == nullptr) {
    std::lock_guard lock(mutex_);
    errorText_ = QStringLiteral("The media framework has no playbin element.");
    return kNoInterface;
  }
  gst_object_ref_sink(playbin_);
  g_object_set(playbin_, "uri", uri.constData(), nullptr);
  KeepFramesWhole(playbin_);
  if (videoSink_ != nullptr) {
    g_object_set(playbin_, "video-sink", videoSink_, nullptr);
    videoSinkPad_ = gst_element_get_static_pad(videoSink_, "sink");
    if (videoSinkPad_ != nullptr) {
      videoProbe_ = gst_pad_add_probe(
          videoSinkPad_, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
          &PlaybinGraph::OnVideoPad, this, nullptr);
    }
  }
  GstElement* audioSink = audioSink_ != nullptr ? audioSink_ : gst_element_factory_make("autoaudiosink", nullptr);
  if (audioSink != nullptr) {
    g_object_set(playbin_, "audio-sink", MakeAudioSink(audioSink, &panorama_), nullptr);
  }
  g_signal_connect(playbin_, "deep-element-added", G_CALLBACK(&PlaybinGraph::OnDeepElementAdded), this);
  GstBus* bus = gst_element_get_bus(playbin_);
  gst_bus_set_sync_handler(bus, &PlaybinGraph::OnBusMessage, this, nullptr);
  gst_object_unref(bus);

  if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return kCannotRender;
  const GstStateChangeReturn preroll = gst_element_get_state(
      playbin_, nullptr, nullptr, static_cast<GstClockTime>(prerollTimeoutMs_) * GST_MSECOND);
  if (preroll == GST_STATE_CHANGE_FAILURE) return kCannotRender;
  if (preroll == GST_STATE_CHANGE_ASYNC) {
    std::lock_guard lock(mutex_);
    if (errorText_.isEmpty()) errorText_ = QStringLiteral("The clip did not start in time.");
    return kTimeout;
  }
  live_ = preroll == GST_STATE_CHANGE_NO_PREROLL;
  ReadStreams();
  bool clipped = false;
  if (!ShownPictureTime(&firstPictureTime_, &clipped)) firstPictureTime_ = 0;
  {
    std::lock_guard lock(mutex_);
    // Errors while opening are the open's failure, not playback events.
    if (!errorText_.isEmpty()) return kCannotRender;
    events_.clear();
  }
  if (!hasVideo_ && !hasAudio_) {
    std::lock_guard lock(mutex_);
    errorText_ = QStringLiteral("The clip has no stream that can be played.");
    return kCannotRender;
  }
  return kOk;
}

void PlaybinGraph::ReadStreams() {
  gint videoStreams = 0;
  gint audioStreams = 0;
  g_object_get(playbin_, "n-video", &videoStreams, "n-audio", &audioStreams, nullptr);
  hasVideo_ = videoStreams > 0;
  hasAudio_ = audioStreams > 0;

  frameDuration_ = 0;
  if (hasVideo_) {
    GstPad* pad = nullptr;
    g_signal_emit_by_name(playbin_, "get-video-pad", 0, &pad);
    if (pad != nullptr) {
      if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        gint num = 0;
        gint den = 0;
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        if (gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0) {
          frameDuration_ = static_cast<qint64>(gst_util_uint64_scale_int(10000000, den, num));
        }
        gst_caps_unref(caps);
      }
      gst_object_unref(pad);
    }
  }

  seekable_ = false;
  if (!live_) {
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    if (gst_element_query(playbin_, query)) {
      gboolean seekable = FALSE;
      gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
      seekable_ = seekable != FALSE;
    }
    gst_query_unref(query);
  }
}

Result PlaybinGraph::WaitForState() { return WaitForState(prerollTimeoutMs_); }

Result PlaybinGraph::WaitForState(int timeoutMs) {
  const GstStateChangeReturn ret =
      gst_element_get_state(playbin_, nullptr, nullptr, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
  if (ret == GST_STATE_CHANGE_FAILURE) return kFail;
  if (ret == GST_STATE_CHANGE_ASYNC) return kTimeout;
  return kOk;
}

// The video sink prerolls on the first decoded picture, so a clock started
// then finds the decoder with nothing ready beyond it: the first decodes of
// a clip (buffers touched for the first time, threads starting, the window
// being mapped and painted on a busy machine) then make the next pictures
// late, and the lateness reports make the decoder skip the rest of a group
// of pictures. Before the clock starts, wait (bounded) until the decoder has
// filled playsink's picture queue, or the stream has ended.
void PlaybinGraph::WaitForPicturesAhead() const {
  if (!hasVideo_ || live_) return;
  GstState state = GST_STATE_NULL;
  gst_element_get_state(playbin_, &state, nullptr, 0);
  if (state != GST_STATE_PAUSED) return;
  GstElement* queue = gst_bin_get_by_name(GST_BIN(playbin_), kPictureQueueName);
  if (queue == nullptr) return;
  GstPad* input = gst_element_get_static_pad(queue, "sink");
  guint capacity = 0;
  g_object_get(queue, "max-size-buffers", &capacity, nullptr);
  const gint64 deadline = g_get_monotonic_time() + gint64{kPicturesAheadTimeoutMs} * 1000;
  while (input != nullptr && capacity > 0 && !GST_PAD_IS_EOS(input) &&
         g_get_monotonic_time() < deadline) {
    guint queued = 0;
    g_object_get(queue, "current-level-buffers", &queued, nullptr);
    if (queued >= capacity) break;
    {
      std::lock_guard lock(mutex_);
      if (!errorText_.isEmpty()) break;
    }
    g_usleep(kPicturesAheadPollUs);
  }
  if (input != nullptr) gst_object_unref(input);
  gst_object_unref(queue);
}

Result PlaybinGraph::Run() {
  if (playbin_ == nullptr) return kWrongState;
  WaitForPicturesAhead();
  return gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ? kFail : kOk;
}

Result PlaybinGraph::Pause() {
  if (playbin_ == nullptr) return kWrongState;
  if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return kFail;
  return WaitForState();
}

// A stopped clip keeps its pipeline paused: going lower would drop the
// picture the stopped window still shows.
Result PlaybinGraph::Stop() { return Pause(); }

bool PlaybinGraph::CanPlayBackwards() const {
  // Backwards play is offered for pictures; sound alone goes forward only.
  if (playbin_ == nullptr || !seekable_ || live_ || !hasVideo_) return false;
  bool reader = false;
  bool blocker = false;
  ForEachElement(playbin_, [&](GstElement* element) {
    const BackwardsRole role = RoleInBackwardsPlay(element);
    reader = reader || role == BackwardsRole::Reader;
    blocker = role == BackwardsRole::Blocker;
    return !blocker;
  });
  return reader && !blocker;
}

Result PlaybinGraph::SetRate(double rate) {
  if (playbin_ == nullptr) return kWrongState;
  if (rate == 0.0 || !std::isfinite(rate)) return kInvalidArg;
  if (rate == rate_) return kOk;
  if (!seekable_) return kNotImpl;
  gint64 now = 0;
  if (!gst_element_query_position(playbin_, GST_FORMAT_TIME, &now)) return kFail;
  if (!SeekFrom(playbin_, rate, now)) return kFail;
  rate_ = rate;
  // Paused, the seek brings a new picture; a step or seek that follows
  // counts from that one.
  return IsPaused() ? WaitForState() : kOk;
}

bool PlaybinGraph::IsPaused() const {
  GstState state = GST_STATE_NULL;
  GstState pending = GST_STATE_VOID_PENDING;
  gst_element_get_state(playbin_, &state, &pending, 0);
  return (pending == GST_STATE_VOID_PENDING ? state : pending) == GST_STATE_PAUSED;
}

Result PlaybinGraph::StepForward() {
  if (playbin_ == nullptr || !hasVideo_ || !IsPaused()) return kWrongState;
  // A step follows the segment's direction: after backwards play the
  // picture after the one shown is sought forwards instead.
  if (rate_ < 0) {
    qint64 shown = 0;
    bool clipped = false;
    if (frameDuration_ <= 0 || !ShownPictureTime(&shown, &clipped)) return kFail;
    rate_ = 1.0;
    return ShowPictureCovering(shown + frameDuration_ + frameDuration_ / 2);
  }
  if (!gst_element_send_event(playbin_, gst_event_new_step(GST_FORMAT_BUFFERS, 1, std::abs(rate_), TRUE, FALSE))) {
    return kFail;
  }
  return WaitForState();
}

Result PlaybinGraph::StepBackward() {
  if (playbin_ == nullptr || !hasVideo_ || frameDuration_ <= 0 || !IsPaused()) return kWrongState;
  if (!seekable_) return kNotImpl;
  qint64 shown = 0;
  bool clipped = true;
  if (!ShownPictureTime(&shown, &clipped)) {
    const Result result = CurrentPosition(&shown);
    if (Failed(result)) return result;
  }
  // The picture before is sought forwards, whatever the direction of play.
  rate_ = 1.0;
  // From a picture's own start, half a picture back lies inside the previous
  // one whatever the rounding; a picture shown by a seek carries the seek's
  // time, somewhere inside it, so a whole picture back is needed.
  return ShowPictureCovering(std::max<qint64>(shown - (clipped ? frameDuration_ : frameDuration_ / 2), 0));
}

// An accurate seek is exact where the demuxer starts early enough for the
// decoder to reach the time sought. The program-stream demuxer starts from
// the pack whose clock reference matches, which lies up to a second after
// the pictures of that time (they are multiplexed ahead of their display),
// and the decoder then shows the next picture it can decode. So: seek, and
// when the picture shown starts after the one wanted, seek again earlier by
// the overshoot and a growing margin; then step forward to the wanted one.
Result PlaybinGraph::ShowPictureCovering(qint64 inside) {
  constexpr int kMaxSeeks = 6;
  // Ten seconds of pictures at 25 a second.
  constexpr int kMaxSteps = 250;
  qint64 target = inside;
  qint64 shown = 0;
  bool clipped = false;
  for (int seek = 1;; ++seek) {
    const Result result = Seek(target);
    if (Failed(result)) return result;
    // No picture at all: the demuxer ran past the clip's last key picture.
    const bool landed = ShownPictureTime(&shown, &clipped);
    if (landed && shown <= inside) break;
    // Nothing lies before the clip's first picture.
    if (target == 0) return landed ? kOk : kFail;
    if (seek == kMaxSeeks) return kFail;
    // Retries start at least one picture early, so that the first picture
    // shown, whose time may be clipped to the seek's, is stepped over.
    const qint64 overshoot = landed ? shown - inside : 0;
    target = target - overshoot - (frameDuration_ << (seek + 1));
    // Before the first picture the clip's start is the place to go: after a
    // seek to a time between the file's start and its first picture the
    // program-stream demuxer has been seen never to preroll.
    if (target < firstPictureTime_) target = 0;
  }
  // A decoder may deliver a picture twice; three steps without a later
  // picture mean the end of the clip, where the last picture stays.
  for (int steps = 0, stalled = 0; shown + frameDuration_ <= inside; ++steps) {
    if (steps == kMaxSteps) return kFail;
    const qint64 before = shown;
    const Result result = StepForward();
    if (Failed(result)) return result;
    if (!ShownPictureTime(&shown, &clipped)) return kFail;
    stalled = shown > before ? 0 : stalled + 1;
    if (stalled == 3) return kOk;
  }
  return kOk;
}

bool PlaybinGraph::ShownPictureTime(qint64* time, bool* clipped) const {
  const guint64 pts = lastPictureTime_.load();
  if (videoSinkPad_ == nullptr || !GST_CLOCK_TIME_IS_VALID(pts)) return false;
  GstEvent* event = gst_pad_get_sticky_event(videoSinkPad_, GST_EVENT_SEGMENT, 0);
  if (event == nullptr) return false;
  const GstSegment* segment = nullptr;
  gst_event_parse_segment(event, &segment);
  // The first picture after a seek may carry the segment's start instead of
  // its own time.
  const guint64 streamTime = segment->format == GST_FORMAT_TIME
                                 ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts)
                                 : GST_CLOCK_TIME_NONE;
  *clipped = pts == segment->start;
  gst_event_unref(event);
  if (!GST_CLOCK_TIME_IS_VALID(streamTime)) return false;
  *time = static_cast<qint64>(streamTime / kNsPer100ns);
  return true;
}

Result PlaybinGraph::CurrentPosition(qint64* position) {
  if (playbin_ == nullptr) return kWrongState;
  gint64 now = 0;
  if (!gst_element_query_position(playbin_, GST_FORMAT_TIME, &now) || now < 0) return kFail;
  *position = now / kNsPer100ns;
  return kOk;
}

Result PlaybinGraph::StopPosition(qint64* position) {
  if (playbin_ == nullptr) return kWrongState;
  gint64 length = 0;
  // A live stream or one of unknown length has no end to show.
  if (live_ || !gst_element_query_duration(playbin_, GST_FORMAT_TIME, &length) || length < 0) length = 0;
  *position = length / kNsPer100ns;
  return kOk;
}

Result PlaybinGraph::SeekTo(qint64 position) {
  if (playbin_ == nullptr) return kWrongState;
  if (!seekable_) return kNotImpl;
  // Paused, the picture can be checked and the seek made exact; playing, the
  // pictures move on meanwhile.
  if (hasVideo_ && frameDuration_ > 0 && rate_ > 0 && IsPaused()) {
    return ShowPictureCovering(std::max<qint64>(position, 0));
  }
  return Seek(position);
}

Result PlaybinGraph::Seek(qint64 position) {
  const gint64 target = std::max<qint64>(position, 0) * kNsPer100ns;
  // The program-stream demuxer now and then never prerolls after a flushing
  // seek (about one seek in several hundred here); the same seek again
  // brings the picture. The last try waits the whole preroll time.
  constexpr int kTries = 3;
  constexpr int kRetryAfterMs = 1500;
  for (int attempt = 1;; ++attempt) {
    if (!SeekFrom(playbin_, rate_, target)) return kFail;
    const bool last = attempt == kTries || prerollTimeoutMs_ <= kRetryAfterMs;
    const Result result = WaitForState(last ? prerollTimeoutMs_ : kRetryAfterMs);
    if (result != kTimeout || last) return result;
    qCInfo(lcPlayback, "no picture %d ms after a seek; seeking again", kRetryAfterMs);
  }
}

Result PlaybinGraph::GetVolume(int* level) {
  if (playbin_ == nullptr || !hasAudio_) return kNotImpl;
  if (volumeSet_) {
    *level = volumeLevel_;
    return kOk;
  }
  const gdouble linear = gst_stream_volume_get_volume(GST_STREAM_VOLUME(playbin_), GST_STREAM_VOLUME_FORMAT_LINEAR);
  if (linear <= 0.0) {
    *level = -10000;
    return kOk;
  }
  const gdouble db =
      gst_stream_volume_convert_volume(GST_STREAM_VOLUME_FORMAT_LINEAR, GST_STREAM_VOLUME_FORMAT_DB, linear);
  *level = static_cast<int>(std::lround(std::clamp(db * 100.0, -10000.0, 0.0)));
  return kOk;
}

Result PlaybinGraph::SetVolume(int level) {
  if (playbin_ == nullptr || !hasAudio_) return kNotImpl;
  level = std::clamp(level, -10000, 0);
  // -10000 is silence, not the -100 dB the conversion would give.
  const gdouble linear = level <= -10000
      ? 0.0
      : gst_stream_volume_convert_volume(GST_STREAM_VOLUME_FORMAT_DB, GST_STREAM_VOLUME_FORMAT_LINEAR, level / 100.0);
  gst_stream_volume_set_volume(GST_STREAM_VOLUME(playbin_), GST_STREAM_VOLUME_FORMAT_LINEAR, linear);
  volumeLevel_ = level;
  volumeSet_ = true;
  return kOk;
}

Result PlaybinGraph::GetBalance(int* balance) {
  if (panorama_ == nullptr || !hasAudio_) return kNotImpl;
  gfloat pan = 0.0f;
  g_object_get(panorama_, "panorama", &pan, nullptr);
  *balance = static_cast<int>(std::lround(static_cast<double>(pan) * 10000.0));
  return kOk;
}

Result PlaybinGraph::SetBalance(int balance) {
  if (panorama_ == nullptr || !hasAudio_) return kNotImpl;
  const double pan = std::clamp(balance, -10000, 10000) / 10000.0;
  g_object_set(panorama_, "panorama", static_cast<gfloat>(pan), nullptr);
  return kOk;
}

QString PlaybinGraph::ElementName(GstElement* element) const {
  if (element == asfDemuxer_.load()) return QStringLiteral("ASF Reader");
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory != nullptr && HasDefaultName(element, factory)) {
    return QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME));
  }
  return QString::fromUtf8(GST_OBJECT_NAME(element));
}

QStringList PlaybinGraph::ElementNames() const {
  QStringList names;
  if (playbin_ == nullptr) return names;
  ForEachElement(playbin_, [&](GstElement* element) {
    names.append(ElementName(element));
    return true;
  });
  return names;
}

GstElement* PlaybinGraph::FindElement(const QString& name) const {
  GstElement* found = nullptr;
  if (playbin_ == nullptr) return nullptr;
  ForEachElement(playbin_, [&](GstElement* element) {
    if (ElementName(element) != name) return true;
    found = GST_ELEMENT(gst_object_ref(element));
    return false;
  });
  return found;
}

Result PlaybinGraph::RemoveElement(const QString& name) {
  GstElement* element = FindElement(name);
  if (element == nullptr) return kFail;
  Result result = kFail;
  if (GstObject* parent = gst_object_get_parent(GST_OBJECT(element))) {
    gst_element_set_locked_state(element, TRUE);
    gst_element_set_state(element, GST_STATE_NULL);
    if (gst_bin_remove(GST_BIN(parent), element)) result = kOk;
    gst_object_unref(parent);
  }
  gst_object_unref(element);
  return result;
}

bool PlaybinGraph::NextEvent(GraphEvent* event) {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return false;
  *event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void PlaybinGraph::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    eventsWaiting_ = nullptr;
  }
  TearDown();
}

void PlaybinGraph::TearDown() {
  if (playbin_ != nullptr) {
    // The streaming threads end here; the handler stays until they have, so
    // that nothing they post reaches a stale graph.
    gst_element_set_state(playbin_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(playbin_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(playbin_);
    playbin_ = nullptr;
  }
  if (videoSinkPad_ != nullptr) {
    if (videoProbe_ != 0) gst_pad_remove_probe(videoSinkPad_, videoProbe_);
    gst_object_unref(videoSinkPad_);
    videoSinkPad_ = nullptr;
    videoProbe_ = 0;
  }
  lastPictureTime_ = GST_CLOCK_TIME_NONE;
  firstPictureTime_ = 0;
  panorama_ = nullptr;
  asfDemuxer_ = nullptr;
  hasVideo_ = hasAudio_ = seekable_ = live_ = false;
  frameDuration_ = 0;
  rate_ = 1.0;
  volumeSet_ = false;
  std::lock_guard lock(mutex_);
  events_.clear();
}

void PlaybinGraph::OnDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer self) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory != nullptr && g_strcmp0(GST_OBJECT_NAME(factory), "asfdemux") == 0) {
    static_cast<PlaybinGraph*>(self)->asfDemuxer_ = element;
  }
}

GstPadProbeReturn PlaybinGraph::OnVideoPad(GstPad*, GstPadProbeInfo* info, gpointer self) {
  auto& lastPictureTime = static_cast<PlaybinGraph*>(self)->lastPictureTime_;
  if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    lastPictureTime = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
  } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
    // A flush takes the shown picture away.
    lastPictureTime = GST_CLOCK_TIME_NONE;
  }
  return GST_PAD_PROBE_OK;
}

GstBusSyncReply PlaybinGraph::OnBusMessage(GstBus*, GstMessage* message, gpointer self) {
  static_cast<PlaybinGraph*>(self)->HandleMessage(message);
  // Everything the graph needs is taken here; nothing reads the bus queue.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

void PlaybinGraph::LogPictureCounts() const {
  if (!lcPlayback().isInfoEnabled() || playbin_ == nullptr) return;
  GstElement* sink = nullptr;
  g_object_get(playbin_, "video-sink", &sink, nullptr);
  if (sink == nullptr) return;
  GstStructure* stats = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "stats") != nullptr) {
    g_object_get(sink, "stats", &stats, nullptr);
  }
  gst_object_unref(sink);
  if (stats == nullptr) return;
  guint64 rendered = 0;
  guint64 dropped = 0;
  gst_structure_get_uint64(stats, "rendered", &rendered);
  gst_structure_get_uint64(stats, "dropped", &dropped);
  gst_structure_free(stats);
  qCInfo(lcPlayback, "pictures rendered %llu dropped %llu", static_cast<unsigned long long>(rendered),
         static_cast<unsigned long long>(dropped));
}

void PlaybinGraph::HandleMessage(GstMessage* message) {
  GraphEvent event;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      event.kind = GraphEvent::kComplete;
      LogPictureCounts();
      break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      event.kind = GraphEvent::kError;
      event.text = QString::fromUtf8(error != nullptr ? error->message : "unknown error");
      g_clear_error(&error);
      break;
    }
    default:
      return;
  }
  std::lock_guard lock(mutex_);
  if (event.kind == GraphEvent::kError && errorText_.isEmpty()) errorText_ = event.text;
  events_.push_back(std::move(event));
  if (eventsWaiting_) eventsWaiting_();
}

}  // namespace solvanta::graph
