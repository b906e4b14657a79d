/*
 * Translates karaoke mix gains from the disc's channel numbering to the order of decoded samples.
 * Each position gets a rank, sorting the sample indexes by rank gives the disc order, and the mix
 * then follows that order to put each gain at its sample's index. An empty order means the layout
 * is unknown, and the mix then takes the two numberings as equal.
 */
#include "player/dvd/source/channel_order.h"

#include <algorithm>
#include <numeric>

namespace solvanta::dvd {

namespace {

// Where a position comes in the disc's numbering: left, right, centre, the
// surround channels, anything else, and the low-frequency channel last.
int DiscRank(GstAudioChannelPosition position) {
  // Only the relation between ranks matters. A lone rear centre shares the left surround's place,
  // and unlisted positions come after the surrounds but before the LFE.
  switch (position) {
    case GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT: return 0;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT: return 1;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER: return 2;
    case GST_AUDIO_CHANNEL_POSITION_REAR_LEFT:
    case GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT:
    case GST_AUDIO_CHANNEL_POSITION_REAR_CENTER: return 3;
    case GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT:
    case GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT: return 4;
    case GST_AUDIO_CHANNEL_POSITION_LFE1:
    case GST_AUDIO_CHANNEL_POSITION_LFE2: return 6;
    default: return 5;
  }
}

bool IsLfe(GstAudioChannelPosition position) {
  return position == GST_AUDIO_CHANNEL_POSITION_LFE1 || position == GST_AUDIO_CHANNEL_POSITION_LFE2;
}

}  // namespace

std::vector<std::size_t> DiscChannelOrder(std::span<const GstAudioChannelPosition> positions) {
  // One unpositioned or mono entry makes the whole layout unknown.
  const bool known = !positions.empty() && std::none_of(positions.begin(), positions.end(), [](GstAudioChannelPosition p) {
    return p == GST_AUDIO_CHANNEL_POSITION_NONE || p == GST_AUDIO_CHANNEL_POSITION_INVALID ||
           p == GST_AUDIO_CHANNEL_POSITION_MONO;
  });
  if (!known) return {};
  std::vector<std::size_t> order(positions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // For left, right, centre, LFE, rear left, rear right the ranks are 0, 1, 2, 6, 3, 4, so the
  // order becomes 0, 1, 2, 4, 5, 3. The stable sort keeps channels of equal rank, such as rear
  // left and side left, in sample order.
  std::stable_sort(order.begin(), order.end(), [positions](std::size_t a, std::size_t b) {
    return DiscRank(positions[a]) < DiscRank(positions[b]);
  });
  return order;
}

std::vector<std::vector<float>> MixInSampleOrder(const std::vector<std::vector<float>>& discMix,
                                                 std::span<const GstAudioChannelPosition> positions) {
  std::vector<std::size_t> order = DiscChannelOrder(positions);
  if (order.empty()) {
    order.resize(positions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
  }
  std::vector<std::vector<float>> mix;
  for (const std::vector<float>& row : discMix) {
    // A single row of the wrong width discards the whole mix, including rows already converted.
    if (row.size() != order.size()) return {};
    std::vector<float>& out = mix.emplace_back(order.size(), 0.0f);
    // The low-frequency channel is no karaoke channel: it is never mixed
    // in, and the row keeps the loudness it was given.
    float given = 0.0f;
    float kept = 0.0f;
    for (std::size_t disc = 0; disc < order.size(); ++disc) {
      const std::size_t sample = order[disc];
      given += row[disc];
      if (IsLfe(positions[sample])) continue;
      out[sample] = row[disc];
      kept += row[disc];
    }
    // Gains 0.5 and 0.3 with 0.2 on the LFE give 1.0 against 0.8 kept, so the rest is scaled by
    // 1.25 to 0.625 and 0.375. A row with gain only on the LFE stays silent, and the first test
    // also prevents a division by zero.
    if (kept > 0.0f && kept < given) {
      for (float& gain : out) gain *= given / kept;
    }
  }
  return mix;
}

}  // namespace solvanta::dvd
