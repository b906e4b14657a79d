// Caps of the element's pads: the GStreamer names of the pins' media types.
#pragma once

namespace kovalmo::gst {

// "Video In": a parsed MPEG-1 or MPEG-2 video elementary stream (whole
// pictures), or one 2048-byte DVD video pack a buffer.
inline constexpr char kVideoInCaps[] =
    "video/mpeg, mpegversion=(int)[1, 2], systemstream=(boolean)false, parsed=(boolean)true; "
    "application/x-dvd-pack, content=(string)video";
// "SubPicture In": one 2048-byte DVD subpicture pack a buffer.
inline constexpr char kDvdSubpicturePackCaps[] =
    "application/x-dvd-pack, content=(string)subpicture";
// Decoded pictures.
inline constexpr char kVideoOutCaps[] =
    "video/x-raw, format=(string)YUY2, width=(int)[16, 1920], height=(int)[16, 1152], "
    "framerate=(fraction)[0/1, 2147483647/1]";
// Closed-caption user-data blocks ("CC" blocks with their start code).
inline constexpr char kLine21Caps[] = "closedcaption/x-mpeg-cc-userdata";

// Pad names: the pin names.
inline constexpr char kVideoInName[] = "Video In";
inline constexpr char kSubpictureInName[] = "SubPicture In";
inline constexpr char kVideoOutName[] = "Video Out";
inline constexpr char kLine21OutName[] = "Line21Out";

inline constexpr char kElementName[] = "kovalmo";
inline constexpr char kLongName[] = "VarnPl Video Decoder";
inline constexpr char kAspectChangedMessage[] = "aspect-changed";
// Serialized custom downstream event on "SubPicture In" carrying one Set of
// the DVD subpicture property set, in order with the packs: field "id"
// (uint: 0 palette, 1 highlight, 2 compositing on) and field "data" (GBytes:
// 16 AM_DVD_YUV entries, an AM_PROPERTY_SPHLI record, a 32-bit boolean).
inline constexpr char kSubpicturePropertyEvent[] = "kovalmo-dvd-subpicture-property";

}  // namespace kovalmo::gst
