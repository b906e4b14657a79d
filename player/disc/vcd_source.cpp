/*
 * Feeds the payload bytes of a CD track into a GStreamer pipeline through a GstBaseSrc subclass
 * that also handles "vcd" URIs. SetUri parses and stores the location, Start opens the device and
 * then the track stream, Fill copies bytes from the offset the base class asks for, and Stop drops
 * both. The location is guarded by the element's object lock, while the device opener is shared by
 * the whole process and has a mutex of its own.
 */
#include "player/disc/vcd_source.h"

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <mutex>
#include <optional>

#include "player/disc/track_location.h"

namespace {

using solvanta::RawTrack;
using solvanta::SectorDevice;
using solvanta::VcdTrackStream;

constexpr char kElementName[] = "solvantavcdsrc";

std::mutex openerMutex;
solvanta::SectorDeviceOpener deviceOpener = solvanta::OpenCdromSectorDevice;

// The C++ side of one element. The location is set from the application
// thread, the stream used from the streaming thread, under the object lock
// and by the base class's start/stop order respectively.
struct Reader {
  std::optional<RawTrack> location;
  std::unique_ptr<SectorDevice> device;
  // Points into `device`, so it is declared after it: members are destroyed in reverse order and
  // the stream goes first.
  std::optional<VcdTrackStream> stream;
};

}  // namespace

// GObject allocates this struct itself and runs no C++ constructors, so the C++ members live
// behind a pointer that the init function creates and Finalize deletes.
struct GstSolvantaVcdSrc {
  GstBaseSrc parent;
  Reader* reader;
};
struct GstSolvantaVcdSrcClass {
  GstBaseSrcClass parent_class;
};

namespace {
// Declared ahead because the type macro below refers to it.
void UriHandlerInit(gpointer iface, gpointer data);
}  // namespace

// The GObject type boilerplate casts C-style inside the macro.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE_WITH_CODE(GstSolvantaVcdSrc, gst_solvanta_vcd_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, UriHandlerInit))
#pragma GCC diagnostic pop

namespace {

// 16 payloads, 37184 bytes. With whole sectors per block, reading on from offset 0 does not fetch
// a sector twice.
constexpr guint kBlockSize = solvanta::kForm2PayloadSize * 16;

GstSolvantaVcdSrc* Self(gpointer object) { return reinterpret_cast<GstSolvantaVcdSrc*>(object); }

gboolean Start(GstBaseSrc* base) {
  GstSolvantaVcdSrc* self = Self(base);
  GST_OBJECT_LOCK(self);
  // Copied under the lock so that the slow work of opening the disc happens without holding it.
  const std::optional<RawTrack> location = self->reader->location;
  GST_OBJECT_UNLOCK(self);
  if (!location) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("No Video CD track was given."), (nullptr));
    return FALSE;
  }
  solvanta::SectorDeviceOpener opener;
  {
    std::lock_guard lock(openerMutex);
    // Calling a copy keeps the mutex free while the device opens.
    opener = deviceOpener;
  }
  self->reader->device = opener(location->device);
  if (self->reader->device) {
    self->reader->stream = VcdTrackStream::Open(*self->reader->device, location->track);
  }
  // One test covers both failures, since without a device the stream stays empty. The device is
  // released here so that a failed start leaves nothing open.
  if (!self->reader->stream) {
    self->reader->device.reset();
    GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ,
                      ("Could not read track %d of the disc in %s.", location->track,
                       location->device.toUtf8().constData()),
                      (nullptr));
    return FALSE;
  }
  return TRUE;
}

gboolean Stop(GstBaseSrc* base) {
  GstSolvantaVcdSrc* self = Self(base);
  // The stream goes first because it points to the device.
  self->reader->stream.reset();
  self->reader->device.reset();
  return TRUE;
}

gboolean GetSize(GstBaseSrc* base, guint64* size) {
  GstSolvantaVcdSrc* self = Self(base);
  if (!self->reader->stream) return FALSE;
  *size = self->reader->stream->size();
  return TRUE;
}

// Any byte offset can be turned into a sector address, so random access works across the whole
// track.
gboolean IsSeekable(GstBaseSrc*) { return TRUE; }

GstFlowReturn Fill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer) {
  GstSolvantaVcdSrc* self = Self(base);
  if (!self->reader->stream) return GST_FLOW_FLUSHING;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  const std::optional<std::size_t> copied =
      self->reader->stream->Read(offset, {map.data, std::min<std::size_t>(length, map.size)});
  gst_buffer_unmap(buffer, &map);
  if (!copied) {
    GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read the disc."), (nullptr));
    return GST_FLOW_ERROR;
  }
  // Zero bytes means the offset is at or past the end of the stream.
  if (*copied == 0) return GST_FLOW_EOS;
  // The last block is usually short. A track of 100 sectors has 232400 bytes: six full blocks,
  // then a seventh cut to 9296.
  gst_buffer_resize(buffer, 0, static_cast<gssize>(*copied));
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + *copied;
  return GST_FLOW_OK;
}

void Finalize(GObject* object) {
  delete Self(object)->reader;
  // Chaining up lets the base class release its own part.
  G_OBJECT_CLASS(gst_solvanta_vcd_src_parent_class)->finalize(object);
}

GstURIType UriType(GType) { return GST_URI_SRC; }

const gchar* const* UriProtocols(GType) {
  // Static because the caller receives a pointer to the array; the null entry ends the list.
  static const gchar* const protocols[] = {"vcd", nullptr};
  return protocols;
}

gchar* GetUri(GstURIHandler* handler) {
  GstSolvantaVcdSrc* self = Self(handler);
  GST_OBJECT_LOCK(self);
  // The UTF-8 bytes are a temporary, so the caller gets its own copy to free with g_free.
  gchar* uri = self->reader->location
                   ? g_strdup(solvanta::RawTrackLocation(*self->reader->location).toUtf8().constData())
                   : nullptr;
  GST_OBJECT_UNLOCK(self);
  return uri;
}

gboolean SetUri(GstURIHandler* handler, const gchar* uri, GError** error) {
  GstSolvantaVcdSrc* self = Self(handler);
  const std::optional<RawTrack> location = solvanta::ParseRawTrackLocation(QString::fromUtf8(uri));
  if (!location) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "Not a Video CD track location: %s", uri);
    return FALSE;
  }
  // Start reads the location on the way from READY to PAUSED, so a later change would not reach
  // the stream already open.
  if (GST_STATE(self) != GST_STATE_NULL && GST_STATE(self) != GST_STATE_READY) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE, "The track cannot change while playing");
    return FALSE;
  }
  GST_OBJECT_LOCK(self);
  self->reader->location = location;
  GST_OBJECT_UNLOCK(self);
  return TRUE;
}

void UriHandlerInit(gpointer iface, gpointer) {
  auto* handler = static_cast<GstURIHandlerInterface*>(iface);
  handler->get_type = UriType;
  handler->get_protocols = UriProtocols;
  handler->get_uri = GetUri;
  handler->set_uri = SetUri;
}

GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

}  // namespace

static void gst_solvanta_vcd_src_class_init(GstSolvantaVcdSrcClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Video CD track source", "Source/File",
                                        "Reads the MPEG stream of a Video CD track as raw sectors",
                                        "Solvanta");
  gst_element_class_add_static_pad_template(element, &srcTemplate);
  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  base->start = Start;
  base->stop = Stop;
  base->get_size = GetSize;
  base->is_seekable = IsSeekable;
  base->fill = Fill;
}

static void gst_solvanta_vcd_src_init(GstSolvantaVcdSrc* self) {
  self->reader = new Reader;
  gst_base_src_set_blocksize(GST_BASE_SRC(self), kBlockSize);
}

namespace solvanta {

bool RegisterVcdSource() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  // The static runs the registration once, even with concurrent callers, and later calls return
  // that first result, a failure included.
  static const bool registered =
      gst_element_register(nullptr, kElementName, GST_RANK_PRIMARY, gst_solvanta_vcd_src_get_type());
  return registered;
}

void SetVcdSourceDeviceOpener(SectorDeviceOpener opener) {
  std::lock_guard lock(openerMutex);
  // Takes effect at an element's next Start; one already running keeps the device it has.
  deviceOpener = std::move(opener);
}

}  // namespace solvanta
