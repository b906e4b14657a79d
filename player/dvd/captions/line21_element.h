// The GStreamer element "solvantaline21dec" (long name "Line 21 Decoder"):
// a bin on the video path. Pad "line21_sink" takes the DVD caption user
// data blocks that Kovalmo sends from "Line21Out"; field 1 is decoded as
// CC1 and the caption screen is drawn by a text overlay onto the pictures
// passing from "video_sink" to "src". With the service off the pictures
// pass untouched.
#pragma once

#include <gst/gst.h>

namespace solvanta::captions {

inline constexpr char kLine21DecoderElement[] = "solvantaline21dec";
inline constexpr char kLine21DecoderLongName[] = "Line 21 Decoder";
inline constexpr char kLine21SinkPad[] = "line21_sink";
inline constexpr char kLine21VideoSinkPad[] = "video_sink";
// Boolean property: captions drawn (TRUE) or not (FALSE, the default).
inline constexpr char kLine21ServiceProperty[] = "service-on";

// Registers the element in this process (starts the media framework when
// needed). False when it could not be, e.g. without the text overlay.
bool RegisterLine21Decoder();

}  // namespace solvanta::captions
