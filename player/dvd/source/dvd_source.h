// The GStreamer element "solvantadvdsrc": its task reads a disc through a
// PackReader and pushes, in disc order with their events, the video packs
// (pad "video", for Kovalmo's "Video In"), the chosen subpicture stream's
// packs with the palette and highlight records (pad "subpicture", for
// "SubPicture In") and the chosen audio stream as an elementary stream with
// its caps (pad "audio"), all on one continuous time line.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>

#include "player/dvd/source/pack_reader.h"

namespace solvanta::dvd {

inline constexpr char kDvdSourceElement[] = "solvantadvdsrc";

// Registers the element in this process (starts the media framework when
// needed). False when it could not be registered.
bool RegisterDvdSource();

// Gives the element the reader it plays; only while it is in NULL or READY.
bool SetDvdSourceReader(GstElement* source, std::unique_ptr<PackReader> reader);

// The user acted during a still: the still ends now.
void EndDvdStill(GstElement* source);

// The playing rate: 1 is normal play; above 1 or below 0 scans forwards
// or backwards, between 0 and 1 slowly forwards. While scanning only each
// VOBU's first picture is decoded, each standing for about half a second,
// and there is no sound. Takes effect at the next VOBU.
void SetDvdSourceRate(GstElement* source, double rate);

// Reading starts again at the beginning of the disc: at once, dropping
// what is queued, when the element is running; otherwise at its next start.
bool RestartDvdSource(GstElement* source);

// The stream time (ns) of the picture on screen, or nothing when it is not
// known. Asked on the element's task when the rate changes: reading goes on
// from that picture instead of from where it had got to.
using ShownPositionQuery = std::function<std::optional<int64_t>()>;
void SetDvdShownPosition(GstElement* source, ShownPositionQuery query);

// Called on the element's task just before the audio pad's caps change to
// another format, so that the decoder behind the pad can be replaced.
using AudioFormatHandler = std::function<void(GstCaps* caps)>;
void SetDvdAudioFormatHandler(GstElement* source, AudioFormatHandler handler);

}  // namespace solvanta::dvd
