#pragma once
// Karaoke mixing modes and the channel-mix matrix the audio branch applies
// for them. A mode holds one bit per (karaoke channel, front output): bit n
// of the low byte sends channel n to the left output, bit n of the high byte
// to the right one. Channels are numbered as the disc numbers them: 0 and 1
// the front pair, 2 to 4 the karaoke channels.
#include <cstdint>
#include <vector>

namespace solvanta {

constexpr uint32_t KaraokeMixBits(int channel) { return (0x0101u << channel) & 0xFFFFu; }
// Each box of the Karaoke Mixing dialog mixes the channel it is named after
// into both front outputs.
constexpr uint32_t kMixChannel2 = KaraokeMixBits(2);  // 0x0404
constexpr uint32_t kMixChannel3 = KaraokeMixBits(3);  // 0x0808
constexpr uint32_t kMixChannel4 = KaraokeMixBits(4);  // 0x1010

uint32_t KaraokeMixMode(bool channel2, bool channel3, bool channel4);

// Two rows (left, right output) of `channels` gains. The front pair always
// plays; a channel the mode names joins its outputs. Each row is scaled so
// that its gains add up to at most 1, so the mix cannot clip.
std::vector<std::vector<float>> KaraokeMixMatrix(uint32_t mode, int channels);

}  // namespace solvanta
