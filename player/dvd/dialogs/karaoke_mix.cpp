/*
 * Packs three channel switches into a mode, and unpacks a mode into gain rows for the two front
 * outputs.
 */
#include "player/dvd/dialogs/karaoke_mix.h"

namespace solvanta {

uint32_t KaraokeMixMode(bool channel2, bool channel3, bool channel4) {
  return (channel2 ? kMixChannel2 : 0) | (channel3 ? kMixChannel3 : 0) | (channel4 ? kMixChannel4 : 0);
}

std::vector<std::vector<float>> KaraokeMixMatrix(uint32_t mode, int channels) {
  const std::size_t count = channels > 0 ? static_cast<std::size_t>(channels) : 0;
  std::vector<std::vector<float>> matrix(2, std::vector<float>(count, 0.0f));
  for (std::size_t output = 0; output < 2; ++output) {
    std::vector<float>& row = matrix[output];
    if (output < count) row[output] = 1.0f;
    // Only channels 2 to 4 can be mixed in; the front pair keeps its side.
    for (std::size_t channel = 2; channel < count && channel <= 4; ++channel) {
      // The left row tests bits 2 to 4, the right row bits 10 to 12.
      if (mode & (1u << (channel + 8 * output))) row[channel] = 1.0f;
    }
    float sum = 0.0f;
    for (const float gain : row) sum += gain;
    // With five channels and mode 0x0404 the left row 1, 0, 1, 0, 0 sums to 2 and becomes 0.5, 0,
    // 0.5, 0, 0.
    if (sum > 1.0f) {
      for (float& gain : row) gain /= sum;
    }
  }
  return matrix;
}

}  // namespace solvanta
