#pragma once
// A disc in memory: Mode 2 sectors by address and a table of tracks.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "player/disc/vcd_sectors.h"

namespace solvanta::testing {

// Submode bytes of the sectors a Video CD track is made of.
inline constexpr std::uint8_t kEmptyForm2 = 0x20;
inline constexpr std::uint8_t kVideoForm2 = 0x62;

class FakeSectorDevice : public SectorDevice {
 public:
  // Appends a track whose sectors carry `payload` cut into 2324-byte pieces
  // (the last padded with zeros) between `margin` empty sectors at each end.
  void AddTrack(const std::vector<std::uint8_t>& payload, int margin) {
    const int first = next_;
    for (int i = 0; i < margin; ++i) Put(kEmptyForm2, {});
    for (std::size_t at = 0; at < payload.size(); at += kForm2PayloadSize) {
      const std::size_t count = std::min<std::size_t>(kForm2PayloadSize, payload.size() - at);
      Put(kVideoForm2, std::vector<std::uint8_t>(payload.begin() + static_cast<std::ptrdiff_t>(at),
                                                 payload.begin() + static_cast<std::ptrdiff_t>(at + count)));
    }
    for (int i = 0; i < margin; ++i) Put(kEmptyForm2, {});
    tracks_.push_back({first, next_});
  }

  std::optional<std::pair<int, int>> TrackExtent(int track) override {
    if (track < 1 || track > static_cast<int>(tracks_.size())) return std::nullopt;
    return tracks_[static_cast<std::size_t>(track - 1)];
  }

  bool ReadMode2(int lba, std::span<std::uint8_t, kMode2SectorSize> sector) override {
    ++reads;
    const auto found = sectors_.find(lba);
    if (found == sectors_.end() || unreadable.count(lba) != 0) return false;
    std::copy(found->second.begin(), found->second.end(), sector.begin());
    return true;
  }

  std::set<int> unreadable;  // addresses that fail to read
  int reads = 0;

 private:
  void Put(std::uint8_t submode, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> sector(kMode2SectorSize, 0);
    sector[2] = sector[6] = submode;
    std::copy(payload.begin(), payload.end(), sector.begin() + kSubheaderSize);
    // The error detection code after the payload must never reach the stream.
    std::fill(sector.end() - 4, sector.end(), 0xEE);
    sectors_[next_++] = std::move(sector);
  }

  int next_ = 0;
  std::map<int, std::vector<std::uint8_t>> sectors_;
  std::vector<std::pair<int, int>> tracks_;
};

}  // namespace solvanta::testing
