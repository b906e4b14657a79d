// A DVD audio stream's channels as the disc numbers them (the front pair,
// then centre and surround channels, the low-frequency channel last) against
// the order of the decoded samples, which follows the channels' positions.
// The two agree for 2/2 and 3/2 but not once an LFE channel is present.
#pragma once

#include <gst/audio/audio-channels.h>

#include <cstddef>
#include <span>
#include <vector>

namespace solvanta::dvd {

// For each channel in disc order, the index of its samples in a frame laid
// out with `positions`. Empty when the positions are not known (no or
// unpositioned channels): the frame's own order is then taken as the disc's.
std::vector<std::size_t> DiscChannelOrder(std::span<const GstAudioChannelPosition> positions);

// A mix given per disc channel (rows: outputs; one gain per disc channel)
// turned into one per sample index; empty when the widths do not agree.
// An LFE channel's gain is dropped (it carries no karaoke part) and the
// rest of its row raised to the loudness the row had.
std::vector<std::vector<float>> MixInSampleOrder(const std::vector<std::vector<float>>& discMix,
                                                 std::span<const GstAudioChannelPosition> positions);

}  // namespace solvanta::dvd
