/*
 * Assembles the working parts of the DVD engine and builds a CDvdPlayer from them. Questions about
 * decoders are answered by looking element names up in GStreamer's registry, so the media
 * framework has to be started before the callbacks run. The graph callback checks for the video
 * decoder first and only then hands reader and sinks to the pipeline.
 */
#include "player/dvd/engine/dvd_player_factory.h"

#include <QCoreApplication>
#include <chrono>

#include "filter/gst/caps.h"
#include "player/dvd/engine/dvd_player.h"
#include "player/dvd/engine/pipeline_graph.h"
#include "player/playback/graph/media_framework.h"

namespace solvanta {
namespace {

// Finding a factory only shows that the element is registered; no element is created. The lookup
// returns a reference, which is dropped here.
bool HasElement(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (!factory) return false;
  gst_object_unref(factory);
  return true;
}

// The decoders the pipeline's audio branch picks from.
bool HasAudioDecoder(dvd::AudioFormat format) {
  switch (format) {
    // One decoder is enough: with only avdec_ac3 installed the first lookup fails and the second
    // still gives true.
    case dvd::AudioFormat::AC3: return HasElement("a52dec") || HasElement("avdec_ac3");
    case dvd::AudioFormat::MPEG1:
    case dvd::AudioFormat::MPEG2Ext: return HasElement("mpg123audiodec") || HasElement("avdec_mp2float");
    case dvd::AudioFormat::DTS: return HasElement("dtsdec") || HasElement("avdec_dca");
    case dvd::AudioFormat::LPCM: return HasElement("dvdlpcmdec");
    case dvd::AudioFormat::SDDS: return false;
    // A format the IFO data does not name is not held against the disc.
    case dvd::AudioFormat::Unknown: return true;
  }
  return true;
}

std::unique_ptr<dvd::DvdGraph> MakeGraph(std::unique_ptr<dvd::PackReader> reader, GstElement* videoSink,
                                         std::string* error, bool* decoderMissing) {
  if (!HasElement(kovalmo::gst::kElementName)) {
    *decoderMissing = true;
    // The sink is still floating: ref_sink makes that reference ours, and the unref then releases
    // it.
    if (videoSink) gst_object_unref(gst_object_ref_sink(videoSink));
    return nullptr;
  }
  GstElement* audioSink = gst_element_factory_make("autoaudiosink", nullptr);
  std::unique_ptr<dvd::DvdPipeline> pipeline = dvd::DvdPipeline::Build(std::move(reader), videoSink, audioSink, error);
  // decoderMissing stays as the caller set it, so it must start out false to tell this failure
  // from the one above.
  if (!pipeline) return nullptr;
  return std::make_unique<dvd::PipelineGraph>(std::move(pipeline));
}

}  // namespace

CDvdPlayer::Parts MakeDvdPlayerParts() {
  graph::InitMediaFramework(graph::KovalmoPluginCandidates(QCoreApplication::applicationDirPath()));
  // Static because Parts keeps a bare pointer to it, which has to outlive every engine built here.
  static dvd::BoxDvdMessages messages;
  CDvdPlayer::Parts parts;
  parts.openNavigator = [](const std::string& path, std::string* error) { return dvd::OpenNavigator(path, error); };
  parts.makeGraph = MakeGraph;
  parts.makeWindow = [](EngineHost& h, DvdWindowClient& client) { return CreateDvdVideoWindow(h, client); };
  parts.hasAudioDecoder = HasAudioDecoder;
  parts.openDiscInfo = [](const std::string& path) { return dvd::OpenDiscInfo(path); };
  parts.bookmarkPath = dvd::DefaultBookmarkPath();
  parts.messages = &messages;
  // The steady clock does not jump when the system time is changed.
  parts.nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  return parts;
}

std::unique_ptr<DvdEngine> CreateDvdPlayer(EngineHost& host) {
  return std::make_unique<CDvdPlayer>(host, MakeDvdPlayerParts());
}

}  // namespace solvanta
