/*
 * Checks the table for repeated identifiers and the lookup for its result and its exact effect on
 * the buffer. Each case passes a claimed size that may be smaller than the real buffer, which
 * shows where the size limit falls.
 */
#include "player/disc/language_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace solvanta {
namespace {

// A set drops repeats, so a duplicate identifier would leave it smaller than the table.
TEST(LanguageNames, TableHasDistinctIdentifiers) {
  std::set<int> ids;
  for (const LanguageName& entry : LanguageNameTable) ids.insert(entry.id);
  EXPECT_EQ(ids.size(), LanguageNameTable.size());
}

struct LookupCase {
  int id;
  std::size_t size;
  bool found;
  const char* copied;  // nullptr: the buffer is left as it was
};

TEST(LanguageNames, Lookups) {
  const LookupCase cases[] = {
      {1033, 32, true, "English"},
      {1033, 8, true, "English"},  // exactly fits with its terminator
      {1033, 7, false, nullptr},   // neither "English" nor "Unknown" fits
      {1033, 5, false, nullptr},
      {2070, 32, true, "Portuguese"},
      {1046, 32, true, "Portuguese (Brazilian)"},
      {2052, 32, true, "Chinese"},
      {1028, 32, true, "Chinese (Taiwan Region)"},
      {1080, 32, true, "Faeroese"},  // the last entry
      {1031, 32, true, "German"},    // the first entry
      {1, 32, false, "Unknown"},
      {1, 8, false, "Unknown"},
      {-1, 32, false, "Unknown"},
  };
  for (const LookupCase& c : cases) {
    char buffer[32];
    // The filler makes untouched bytes recognisable. The sizes in the cases must not exceed these
    // 32 bytes.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(LookupLanguageName(c.id, buffer, c.size), c.found) << c.id << " in " << c.size;
    if (c.copied) {
      EXPECT_STREQ(buffer, c.copied) << c.id << " in " << c.size;
    } else {
      // Compares all 32 bytes, so even a partly copied name or a lone terminator would show.
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'))
          << c.id << " in " << c.size;
    }
  }
}

TEST(LanguageNames, NoBufferCopiesNothing) {
  EXPECT_FALSE(LookupLanguageName(1033, nullptr, 0));
  char one = '#';
  // The pointer is valid here, so the size of 0 alone has to prevent the write.
  EXPECT_FALSE(LookupLanguageName(1033, &one, 0));
  EXPECT_EQ(one, '#');
}

}  // namespace
}  // namespace solvanta
