// MD5 (RFC 1321), for the per-picture checksums of kovalmo-decode.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kovalmo {

class Md5 {
 public:
  Md5();
  void Update(std::span<const uint8_t> data);
  // The digest in lower-case hexadecimal; the object is finished afterwards.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 4> state_;
  std::array<uint8_t, 64> buffer_{};
  uint64_t length_ = 0;  // bytes
};

}  // namespace kovalmo
