/*
 * Saves and loads one DVD position as a fixed 48-byte record. Writing runs from the range check
 * through EncodeBookmark into a temporary file that then replaces the target; reading runs back
 * through DecodeBookmark and finally compares the disc id. Both directions use the same range
 * check, so what can be written can be read back. The byte positions are spelled out in the
 * encoder and the decoder, and a change to one must be matched in the other.
 */
#include "player/dvd/bookmark/bookmark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace solvanta::dvd {
namespace {

constexpr char kMagic[8] = {'S', 'V', 'D', 'V', 'D', 'B', 'M', 'K'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kPayloadSize = 32;
constexpr std::size_t kChecksumAt = 44;
// 7,776,000,000 ticks, too many for 32 bits, so the product is computed in int64_t from its first
// factor.
constexpr int64_t kDay90k = int64_t{24} * 3600 * 90000;

// The usual reflected CRC-32, bit by bit: 0u - (crc & 1u) is all ones when the low bit is set, so
// the polynomial is applied only then. The text "123456789" gives 0xCBF43926.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Lowest byte first: 0x1234 in two bytes is stored as 0x34, 0x12. `out` must already be large
// enough, and higher bytes of the value are dropped.
void PutLe(std::vector<uint8_t>& out, std::size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(std::span<const uint8_t> in, std::size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[at + static_cast<std::size_t>(i)];
  return value;
}

// A write may take only part of the data, so it continues from `done`. An interrupted call is
// repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool IsValidBookmark(const DvdBookmark& b) {
  return b.title >= 1 && b.title <= 99 && b.programChain >= 1 && b.programChain <= 32767 &&
         b.program >= 1 && b.program <= 99 && b.time90k >= 0 && b.time90k < kDay90k &&
         b.audioStream >= -1 && b.audioStream <= 7 && b.subpictureStream >= -1 &&
         b.subpictureStream <= 31 && b.angle >= 1 && b.angle <= 9;
}

std::vector<uint8_t> EncodeBookmark(const DvdBookmark& b) {
  std::vector<uint8_t> out(kBookmarkFileSize);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  PutLe(out, 8, kVersion, 2);
  PutLe(out, 10, kPayloadSize, 2);
  std::memcpy(out.data() + 12, b.discId.data(), b.discId.size());
  PutLe(out, 28, static_cast<uint64_t>(b.title), 1);
  PutLe(out, 29, static_cast<uint64_t>(b.programChain), 2);
  PutLe(out, 31, static_cast<uint64_t>(b.program), 1);
  PutLe(out, 32, static_cast<uint64_t>(b.time90k), 8);
  // -1 for no stream is stored as 0xFF; the decoder's int8_t cast turns it back into -1.
  PutLe(out, 40, static_cast<uint64_t>(b.audioStream), 1);
  PutLe(out, 41, static_cast<uint64_t>(b.subpictureStream), 1);
  PutLe(out, 42, b.subpicturesShown ? 1 : 0, 1);
  PutLe(out, 43, static_cast<uint64_t>(b.angle), 1);
  PutLe(out, kChecksumAt, Crc32(std::span(out).first(kChecksumAt)), 4);
  return out;
}

bool DecodeBookmark(std::span<const uint8_t> in, DvdBookmark* out) {
  // Must come first, as the reads below use fixed positions.
  if (in.size() != kBookmarkFileSize) return false;
  if (std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return false;
  if (GetLe(in, 8, 2) != kVersion || GetLe(in, 10, 2) != kPayloadSize) return false;
  if (GetLe(in, kChecksumAt, 4) != Crc32(in.first(kChecksumAt))) return false;
  const uint8_t flags = in[42];
  // Only bit 0 has a meaning in this version, so a record with other bits set is refused.
  if (flags > 1) return false;
  DvdBookmark b;
  std::memcpy(b.discId.data(), in.data() + 12, b.discId.size());
  b.title = static_cast<int>(GetLe(in, 28, 1));
  b.programChain = static_cast<int>(GetLe(in, 29, 2));
  b.program = static_cast<int>(GetLe(in, 31, 1));
  // A stored value with its top bit set becomes negative here and is then refused by the range
  // check.
  b.time90k = static_cast<int64_t>(GetLe(in, 32, 8));
  b.audioStream = static_cast<int8_t>(in[40]);
  b.subpictureStream = static_cast<int8_t>(in[41]);
  b.subpicturesShown = flags == 1;
  b.angle = in[43];
  if (!IsValidBookmark(b)) return false;
  *out = b;
  return true;
}

bool WriteBookmarkFile(const std::string& path, const DvdBookmark& bookmark) {
  // Checked before encoding because an oversized value would be cut to its field's width.
  if (!IsValidBookmark(bookmark)) return false;
  const std::filesystem::path target(path);
  std::error_code ec;
  // The error code is not examined: if the folder is still missing, mkstemp fails below.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Placed beside the target so that both are on one file system, which rename needs.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // Synced before the rename, so the new name does not come to stand for data that never reached
  // the disk.
  const bool written = WriteAll(fd, EncodeBookmark(bookmark)) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool ReadBookmarkFile(const std::string& path, const DiscId& disc, DvdBookmark* out) {
  // Non-blocking, so a FIFO planted at the path cannot hang the player.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // One byte more than a record, so a longer file yields 49 bytes and fails the size check.
  std::vector<uint8_t> bytes(kBookmarkFileSize + 1);
  std::size_t got = 0;
  // Examines the opened descriptor, not the path, which could change in between. Anything but a
  // regular file leaves `got` at 0 and is refused.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  DvdBookmark b;
  if (!DecodeBookmark(std::span(bytes).first(got), &b) || b.discId != disc) return false;
  *out = b;
  return true;
}

std::string DefaultBookmarkPath() {
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored, and HOME is tried next.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && home[0]) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return (base / "Kestrelvan" / "Solvanta" / "DVDBookMark.bmk").string();
}

}  // namespace solvanta::dvd
