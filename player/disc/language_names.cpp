/*
 * Turns a numeric language identifier into an English name held in a fixed table. A lookup walks
 * the table from the top and hands the matching entry to a bounded copy helper, which writes
 * either the whole name with its terminator or nothing. Table and helper share no mutable state,
 * so the outcome depends only on the arguments. The same helper also writes the fallback text, so
 * the fallback obeys the same size rule.
 */
#include "player/disc/language_names.h"

#include <cstring>

namespace solvanta {

// Looked up by exact identifier, first match; the plain names "Portuguese"
// (2070) and "Chinese" (2052) belong to Portugal and the People's Republic.
const std::array<LanguageName, 105> LanguageNameTable = {{
    {1031, "German"},
    {1033, "English"},
    {1034, "Spanish"},
    {1036, "French"},
    {1041, "Japanese"},
    {1042, "Korean"},
    {1043, "Dutch"},
    {2070, "Portuguese"},
    {1053, "Swedish"},
    {2052, "Chinese"},
    {1025, "Arabic (Saudi Arabia)"},
    {2049, "Arabic (Iraq)"},
    {3073, "Arabic (Egypt)"},
    {4097, "Arabic (Libya)"},
    {5121, "Arabic (Algeria)"},
    {6145, "Arabic (Morocco)"},
    {7169, "Arabic (Tunisia)"},
    {8193, "Arabic (Oman)"},
    {9217, "Arabic (Yemen)"},
    {10241, "Arabic (Syria)"},
    {11265, "Arabic (Jordan)"},
    {12289, "Arabic (Lebanon)"},
    {13313, "Arabic (Kuwait)"},
    {14337, "Arabic (U.A.E.)"},
    {15361, "Arabic (Bahrain)"},
    {16385, "Arabic (Qatar)"},
    {1026, "Bulgarian"},
    {1027, "Catalan"},
    {1028, "Chinese (Taiwan Region)"},
    {3076, "Chinese (Hong Kong SAR, PRC)"},
    {4100, "Chinese (Singapore)"},
    {1029, "Czech"},
    {1030, "Danish"},
    {2055, "German (Swiss)"},
    {3079, "German (Austrian)"},
    {4103, "German (Luxembourg)"},
    {5127, "German (Liechtenstein)"},
    {1032, "Greek"},
    {2057, "English (United Kingdom)"},
    {3081, "English (Australian)"},
    {4105, "English (Canadian)"},
    {5129, "English (New Zealand)"},
    {6153, "English (Ireland)"},
    {7177, "English (South Africa)"},
    {8201, "English (Jamaica)"},
    {9225, "English (Caribbean)"},
    {10249, "English (Belize)"},
    {11273, "English (Trinidad)"},
    {2058, "Spanish (Mexican)"},
    {3082, "Spanish (Modern Sort)"},
    {4106, "Spanish (Guatemala)"},
    {5130, "Spanish (Costa Rica)"},
    {6154, "Spanish (Panama)"},
    {7178, "Spanish (Dominican Republic)"},
    {8202, "Spanish (Venezuela)"},
    {9226, "Spanish (Colombia)"},
    {10250, "Spanish (Peru)"},
    {11274, "Spanish (Argentina)"},
    {12298, "Spanish (Ecuador)"},
    {13322, "Spanish (Chile)"},
    {14346, "Spanish (Uruguay)"},
    {15370, "Spanish (Paraguay)"},
    {16394, "Spanish (Bolivia)"},
    {17418, "Spanish (El Salvador)"},
    {18442, "Spanish (Honduras)"},
    {19466, "Spanish (Nicaragua)"},
    {20490, "Spanish (Puerto Rico)"},
    {1035, "Finnish"},
    {2060, "French (Belgian)"},
    {3084, "French (Canadian)"},
    {4108, "French (Swiss)"},
    {5132, "French (Luxembourg)"},
    {1037, "Hebrew"},
    {1038, "Hungarian"},
    {1039, "Icelandic"},
    {1040, "Italian (Standard)"},
    {2064, "Italian (Swiss)"},
    {2066, "Korean (Johab)"},
    {2067, "Dutch (Belgian)"},
    {1044, "Norwegian (Bokmal)"},
    {2068, "Norwegian (Nynorsk)"},
    {1045, "Polish"},
    {1046, "Portuguese (Brazilian)"},
    {1048, "Romanian"},
    {1049, "Russian"},
    {1050, "Croatian"},
    {2074, "Serbian (Latin)"},
    {3098, "Serbian (Cyrillic)"},
    {1051, "Slovak"},
    {1052, "Albanian"},
    {2077, "Swedish (Finland)"},
    {1054, "Thai"},
    {1055, "Turkish"},
    {1057, "Indonesian"},
    {1058, "Ukrainian"},
    {1059, "Belarusian"},
    {1060, "Slovenian"},
    {1061, "Estonian"},
    {1062, "Latvian"},
    {1063, "Lithuanian"},
    {1065, "Farsi"},
    {1066, "Vietnamese"},
    {1069, "Basque"},
    {1078, "Afrikaans"},
    {1080, "Faeroese"},
}};

namespace {

// The comparison is >= because the terminator needs one byte beyond the name: "English" has 7
// characters, so size 7 is refused and size 8 is enough. A size of 0 refuses every name, which
// keeps the writes below inside the buffer.
bool CopyIfFits(std::string_view name, char* buffer, std::size_t size) {
  if (buffer == nullptr || name.size() >= size) return false;
  std::memcpy(buffer, name.data(), name.size());
  // A string_view carries its length and memcpy copies no terminator, so it has to be added by
  // hand.
  buffer[name.size()] = '\0';
  return true;
}

}  // namespace

// The result is true only when the entry's own name was written. A known id whose name is too long
// ends like an unknown one: 1046 with a size of 10 cannot hold the 22 characters of "Portuguese
// (Brazilian)", so the buffer receives "Unknown" and the answer is false.
bool LookupLanguageName(int id, char* buffer, std::size_t size) {
  for (const LanguageName& entry : LanguageNameTable) {
    // The id is compared first, so the copy helper touches the buffer only for a matching entry.
    if (entry.id == id && CopyIfFits(entry.name, buffer, size)) return true;
  }
  // The result is ignored on purpose: below 8 bytes even this text does not fit, the buffer keeps
  // its old content, and the answer is false either way.
  CopyIfFits("Unknown", buffer, size);
  return false;
}

}  // namespace solvanta
