/*
 * Checks Md5 against known digests, feeding each message through Update in pieces of several
 * sizes, since the split must not change the result.
 */
#include "tools/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace kovalmo {
namespace {

// piece must be above zero, or the loop never advances; empty text makes no Update call.
std::string Digest(const std::string& text, size_t piece) {
  Md5 md5;
  for (size_t pos = 0; pos < text.size(); pos += piece) {
    // substr shortens the last piece: 80 characters by 64 give 64 and 16.
    const std::string part = text.substr(pos, piece);
    md5.Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(part.data()), part.size()));
  }
  return md5.HexDigest();
}

TEST(Md5Test, MatchesTheRfc1321TestSuiteInAnyPieces) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  // 1000 exceeds every text, so each goes in whole.
  for (const auto& [text, digest] : cases)
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}})
      EXPECT_EQ(Digest(text, piece), digest) << "'" << text << "' in pieces of " << piece;
}

}  // namespace
}  // namespace kovalmo
