#pragma once
// The token rules of skin control entries: comma-separated lists where a
// missing token repeats the last one.
#include <QRect>
#include <QString>

namespace solvanta {

constexpr int kMaxTokenChars = 259;
constexpr int kMaxFaceNameChars = 31;
// Coordinates beyond this are clamped; no window is that large.
constexpr int kMaxCoordinate = 32767;

// Takes one token off the front of `rest`: the characters before the first
// comma (cut to kMaxTokenChars). `rest` becomes what follows the comma with
// white space trimmed at both ends; without a comma the token is all of
// `rest`, which stays as it was.
QString SplitToken(QString& rest);

// Decimal integer with the C library's atoi rules (leading white space,
// optional sign, digits up to the first other character, none gives 0),
// saturated to the int range.
int ParseInt(const QString& token);

// Four tokens x, y, width, height; the rectangle from (x, y) of that size.
// Values are clamped to +-kMaxCoordinate and a negative size to 0.
QRect ParseRect(QString& rest);

// Flags look at the first character of their token only; case-sensitive.
inline bool FlagIs(const QString& token, char16_t letter) {
  return !token.isEmpty() && token.front() == QChar(letter);
}

}  // namespace solvanta
