#pragma once
// A Video CD track read as raw CD sectors. The MPEG program stream of a
// Video CD or Super Video CD track lies in Mode 2 Form 2 sectors, 2324 bytes
// each, which the 2048-byte reads of a mounted file system cut short. Read
// in Mode 2 (subheader, user data, error detection: 2336 bytes), each sector
// gives its whole payload; the track's stream is the payloads in order.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include <QString>

namespace solvanta {

inline constexpr int kMode2SectorSize = 2336;
inline constexpr int kForm2PayloadSize = 2324;
inline constexpr int kSubheaderSize = 8;

// A disc read sector by sector by logical block address.
class SectorDevice {
 public:
  virtual ~SectorDevice() = default;
  // The first sector and one past the last of CD track `track`.
  virtual std::optional<std::pair<int, int>> TrackExtent(int track) = 0;
  virtual bool ReadMode2(int lba, std::span<std::uint8_t, kMode2SectorSize> sector) = 0;
};

// An optical drive through the kernel's CD-ROM ioctls.
std::unique_ptr<SectorDevice> OpenCdromSectorDevice(const QString& device);

// True for a Form 2 sector that carries video, audio or data; the empty
// sectors around a track's stream carry none of them.
bool CarriesStream(std::span<const std::uint8_t, kMode2SectorSize> sector);

// The payloads of one track as a byte stream that can be read anywhere.
class VcdTrackStream {
 public:
  // Opens CD track `track`, leaving out the empty sectors at its two ends;
  // nothing when the track does not exist or carries no stream.
  static std::optional<VcdTrackStream> Open(SectorDevice& device, int track);

  std::uint64_t size() const {
    return static_cast<std::uint64_t>(end_ - first_) * kForm2PayloadSize;
  }
  // Copies up to out.size() bytes from `offset`; the count copied, 0 at the
  // end, nothing when a sector could not be read.
  std::optional<std::size_t> Read(std::uint64_t offset, std::span<std::uint8_t> out);

 private:
  VcdTrackStream(SectorDevice& device, int first, int end) : device_(&device), first_(first), end_(end) {}

  SectorDevice* device_;
  int first_;
  int end_;
};

}  // namespace solvanta
