// Access to the streams that tools/make-test-streams generates for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Builds paths under the stream directory fixed at compile time and loads whole files as bytes. A
// file that cannot be opened records a non-fatal failure and yields no bytes.
inline std::string TestStreamPath(const std::string& name) {
  return std::string(SOLVANTA_TEST_STREAMS_DIR) + "/" + name;
}

inline std::vector<uint8_t> ReadTestStream(const std::string& name) {
  std::ifstream in(TestStreamPath(name), std::ios::binary);
  EXPECT_TRUE(in) << "missing test stream " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
