/*
 * Checks how karaoke gains computed in the disc's channel order are moved into the order of the
 * decoded samples. For each channel layout and mix mode, KaraokeMixMatrix builds the gains and
 * MixInSampleOrder rearranges them by speaker position. The expected gains are worked out
 * separately from the two position lists of the layout. A second test covers positions that name
 * no speaker and a matrix whose width differs from the position count.
 */
#include "player/dvd/source/channel_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/dvd/dialogs/karaoke_mix.h"

namespace solvanta::dvd {
namespace {

using P = GstAudioChannelPosition;
constexpr P kL = GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT;
constexpr P kR = GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT;
constexpr P kC = GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER;
constexpr P kLfe = GST_AUDIO_CHANNEL_POSITION_LFE1;
constexpr P kLs = GST_AUDIO_CHANNEL_POSITION_REAR_LEFT;
constexpr P kRs = GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT;
constexpr P kS = GST_AUDIO_CHANNEL_POSITION_REAR_CENTER;

struct Case {
  std::string layout;
  std::vector<P> positions;  // the decoded samples' order
  std::vector<P> disc;       // the disc's channels 0.. in its own order
};

// Each karaoke box mixes the disc channel it is named after into both front
// outputs: whatever the sample order, that channel's samples (found by its
// position) get the gain, the LFE is never mixed (it is no karaoke channel),
// the front pair keep their sides, and each output's gains share 1 evenly.
TEST(KaraokeChannelOrder, MixedChannelIsTheDiscsWhateverTheSampleOrder) {
  // The two lists of a layout differ only where an LFE comes before the rear pair: in 3/2+LFE, Rs
  // is sample 5 but disc channel 4.
  const std::vector<Case> cases = {
      {"2/0", {kL, kR}, {kL, kR}},
      {"2/1", {kL, kR, kS}, {kL, kR, kS}},
      {"2/2", {kL, kR, kLs, kRs}, {kL, kR, kLs, kRs}},
      {"3/2", {kL, kR, kC, kLs, kRs}, {kL, kR, kC, kLs, kRs}},
      {"2/0+LFE", {kL, kR, kLfe}, {kL, kR, kLfe}},
      {"3/0+LFE", {kL, kR, kC, kLfe}, {kL, kR, kC, kLfe}},
      {"2/2+LFE", {kL, kR, kLfe, kLs, kRs}, {kL, kR, kLs, kRs, kLfe}},
      {"3/2+LFE", {kL, kR, kC, kLfe, kLs, kRs}, {kL, kR, kC, kLs, kRs, kLfe}},
  };
  struct Mode {
    std::string name;
    // Indexed by disc channel; entries 0 and 1 stay false because the front pair is not switched
    // by the mode.
    bool channel[5];
  };
  const std::vector<Mode> modes = {
      {"none", {false, false, false, false, false}},
      {"channel 2", {false, false, true, false, false}},
      {"channel 3", {false, false, false, true, false}},
      {"channel 4", {false, false, false, false, true}},
      {"all", {false, false, true, true, true}},
  };
  for (const Case& c : cases) {
    const auto width = static_cast<int>(c.positions.size());
    for (const Mode& mode : modes) {
      SCOPED_TRACE(c.layout + ", " + mode.name);
      const std::vector<std::vector<float>> samples = MixInSampleOrder(
          KaraokeMixMatrix(KaraokeMixMode(mode.channel[2], mode.channel[3], mode.channel[4]), width), c.positions);
      ASSERT_EQ(samples.size(), 2u);
      for (std::size_t out = 0; out < 2; ++out) {
        ASSERT_EQ(samples[out].size(), c.positions.size());
        const P side = out == 0 ? kL : kR;
        std::vector<bool> mixed(c.positions.size(), false);
        int count = 0;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
          // Both lists of a layout hold the same positions, so the search finds an entry for each
          // sample.
          const auto disc = static_cast<std::size_t>(std::find(c.disc.begin(), c.disc.end(), c.positions[i]) -
                                                     c.disc.begin());
          // The LFE needs its own exclusion because it can fall within 2 to 4: it is disc channel
          // 3 in 3/0+LFE.
          mixed[i] = c.positions[i] == side || (disc >= 2 && disc <= 4 && mode.channel[disc] && c.positions[i] != kLfe);
          count += mixed[i] ? 1 : 0;
        }
        // A second pass, since the share depends on the final count: with all boxes on in 3/2, the
        // left output has L, C, Ls and Rs at 0.25 each.
        for (std::size_t i = 0; i < c.positions.size(); ++i)
          EXPECT_FLOAT_EQ(samples[out][i], mixed[i] ? 1.0f / static_cast<float>(count) : 0.0f)
              << "output " << out << ", sample " << i;
      }
    }
  }
}

TEST(KaraokeChannelOrder, UnknownPositionsKeepTheSampleOrderAndWrongWidthsGiveNoMix) {
  const std::vector<P> none(4, GST_AUDIO_CHANNEL_POSITION_NONE);
  EXPECT_TRUE(DiscChannelOrder(none).empty());
  const std::vector<std::vector<float>> disc = KaraokeMixMatrix(KaraokeMixMode(false, true, false), 4);
  EXPECT_EQ(MixInSampleOrder(disc, none), disc);
  // The matrix has four gains per output and cannot be matched to six positions.
  EXPECT_TRUE(MixInSampleOrder(disc, std::vector<P>{kL, kR, kC, kLfe, kLs, kRs}).empty());
}

}  // namespace
}  // namespace solvanta::dvd
