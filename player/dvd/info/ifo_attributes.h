#pragma once
// The information views' records filled from libdvdread's IFO attributes.
#include <dvdread/ifo_types.h>

#include <cstdint>

#include "player/dvd/info/info_views.h"

namespace solvanta::dvd {

// The Windows language identifier of an IFO language code (two ISO 639
// letters, high byte first); 0 when it is not one we know.
int LcidFromIsoLanguage(uint16_t code);

AudioAttributes AudioAttributesFrom(const audio_attr_t& attr);
// The karaoke data of an audio stream: its attribute's karaoke byte and the
// title set's multichannel extension for that stream.
KaraokeAttributes KaraokeAttributesFrom(const audio_attr_t& attr, const multichannel_ext_t& ext);
VideoAttributes VideoAttributesFrom(const video_attr_t& attr);
SubpictureAttributes SubpictureAttributesFrom(const subp_attr_t& attr);

}  // namespace solvanta::dvd
