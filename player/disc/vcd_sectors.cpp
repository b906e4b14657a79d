/*
 * Presents one CD track as a byte stream that can be read from any offset. The ioctl device
 * supplies track extents and whole sectors; VcdTrackStream::Open trims the extent to the sectors
 * that carry a stream, and Read turns byte offsets into sector addresses and joins the payloads.
 * The stream keeps only a pointer to its device, so the device must outlive it.
 */
#include "player/disc/vcd_sectors.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>

namespace solvanta {

namespace {

// Subheader submode bits (Mode 2, CD-ROM XA).
constexpr std::uint8_t kSubmodeVideo = 0x02;
constexpr std::uint8_t kSubmodeAudio = 0x04;
constexpr std::uint8_t kSubmodeData = 0x08;
constexpr std::uint8_t kSubmodeForm2 = 0x20;

// How far into a track's ends to look for its stream; a Video CD track has
// some tens of empty sectors of margin.
constexpr int kMarginSearch = 600;

// Owns the descriptor it is given. Copying is ruled out because two copies would close the same
// descriptor.
class CdromSectorDevice : public SectorDevice {
 public:
  explicit CdromSectorDevice(int fd) : fd_(fd) {}
  ~CdromSectorDevice() override { ::close(fd_); }
  CdromSectorDevice(const CdromSectorDevice&) = delete;
  CdromSectorDevice& operator=(const CdromSectorDevice&) = delete;

  std::optional<std::pair<int, int>> TrackExtent(int track) override {
    cdrom_tochdr header{};
    if (::ioctl(fd_, CDROMREADTOCHDR, &header) != 0) return std::nullopt;
    if (track < header.cdth_trk0 || track > header.cdth_trk1) return std::nullopt;
    const std::optional<int> first = TrackStart(track);
    // A track ends where the next one starts; the last track has no successor, so the start of the
    // lead-out takes its place.
    const std::optional<int> end = TrackStart(track == header.cdth_trk1 ? CDROM_LEADOUT : track + 1);
    if (!first || !end || *end <= *first) return std::nullopt;
    return std::make_pair(*first, *end);
  }

  bool ReadMode2(int lba, std::span<std::uint8_t, kMode2SectorSize> sector) override {
    // The kernel takes the address as minute, second, frame (with the
    // two-second lead-in) at the start of the buffer it fills.
    const int address = lba + CD_MSF_OFFSET;
    // For example, sector 16 becomes address 166, which is minute 0, second 2, frame 16.
    cdrom_msf msf{};
    msf.cdmsf_min0 = static_cast<std::uint8_t>(address / (CD_SECS * CD_FRAMES));
    msf.cdmsf_sec0 = static_cast<std::uint8_t>(address / CD_FRAMES % CD_SECS);
    msf.cdmsf_frame0 = static_cast<std::uint8_t>(address % CD_FRAMES);
    std::array<std::uint8_t, kMode2SectorSize> buffer{};
    std::memcpy(buffer.data(), &msf, sizeof msf);
    if (::ioctl(fd_, CDROMREADMODE2, buffer.data()) != 0) return false;
    // Copied only after success, so a failed read leaves the caller's sector as it was.
    std::copy(buffer.begin(), buffer.end(), sector.begin());
    return true;
  }

 private:
  std::optional<int> TrackStart(int track) {
    cdrom_tocentry entry{};
    entry.cdte_track = static_cast<std::uint8_t>(track);
    entry.cdte_format = CDROM_LBA;
    if (::ioctl(fd_, CDROMREADTOCENTRY, &entry) != 0) return std::nullopt;
    return entry.cdte_addr.lba;
  }

  int fd_;
};

}  // namespace

std::unique_ptr<SectorDevice> OpenCdromSectorDevice(const QString& device) {
  // O_NONBLOCK lets the drive be opened even when it holds no disc.
  const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<CdromSectorDevice>(fd);
}

bool CarriesStream(std::span<const std::uint8_t, kMode2SectorSize> sector) {
  // The subheader begins with file number, channel, submode and coding information, so the submode
  // is byte 2.
  const std::uint8_t submode = sector[2];
  return (submode & kSubmodeForm2) != 0 &&
         (submode & (kSubmodeVideo | kSubmodeAudio | kSubmodeData)) != 0;
}

std::optional<VcdTrackStream> VcdTrackStream::Open(SectorDevice& device, int track) {
  const std::optional<std::pair<int, int>> extent = device.TrackExtent(track);
  if (!extent) return std::nullopt;
  auto [first, end] = *extent;
  std::array<std::uint8_t, kMode2SectorSize> sector{};
  const auto streamAt = [&](int lba) { return device.ReadMode2(lba, sector) && CarriesStream(sector); };

  // The search stays inside the track and counts an unreadable sector as empty. Reaching the limit
  // means no stream was found.
  const int firstLimit = std::min(end, first + kMarginSearch);
  while (first < firstLimit && !streamAt(first)) ++first;
  if (first == firstLimit) return std::nullopt;
  // Keeps at least the sector just found: with first 1000 and end 1200 the limit is 1001, not 600.
  const int endLimit = std::max(first + 1, end - kMarginSearch);
  while (end > endLimit && !streamAt(end - 1)) --end;
  return VcdTrackStream(device, first, end);
}

std::optional<std::size_t> VcdTrackStream::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t copied = 0;
  std::array<std::uint8_t, kMode2SectorSize> sector{};
  while (copied < out.size() && offset < size()) {
    // Offset 5000 falls in the third sector (5000 / 2324 = 2) at payload byte 352, leaving 1972
    // bytes to take from it.
    const int lba = first_ + static_cast<int>(offset / kForm2PayloadSize);
    const std::size_t within = offset % kForm2PayloadSize;
    // A bad sector fails the whole call, even when earlier sectors were already copied to `out`.
    if (!device_->ReadMode2(lba, sector)) return std::nullopt;
    const std::size_t count = std::min<std::size_t>(out.size() - copied, kForm2PayloadSize - within);
    std::memcpy(out.data() + copied, sector.data() + kSubheaderSize + within, count);
    copied += count;
    offset += count;
  }
  return copied;
}

}  // namespace solvanta
