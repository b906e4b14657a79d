/*
 * Takes comma lists apart from the front: SplitToken shortens the caller's string as it goes, and
 * ParseRect reads its four numbers that way. The last token is not consumed, so a short list fills
 * the remaining places: "12,40" gives x 12, y 40, and 40 for both width and height.
 */
#include "player/skin/skin_tokens.h"

#include <algorithm>
#include <climits>

namespace solvanta {
namespace {

bool IsCSpace(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

QString TrimCSpace(const QString& s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && IsCSpace(s[begin])) ++begin;
  while (end > begin && IsCSpace(s[end - 1])) --end;
  return s.mid(begin, end - begin);
}

int ClampCoordinate(int v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

}  // namespace

QString SplitToken(QString& rest) {
  const auto comma = rest.indexOf(u',');
  if (comma < 0) return rest.left(kMaxTokenChars);
  QString token = rest.left(std::min<qsizetype>(comma, kMaxTokenChars));
  rest = TrimCSpace(rest.mid(comma + 1));
  return token;
}

int ParseInt(const QString& token) {
  qsizetype i = 0;
  while (i < token.size() && IsCSpace(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) {
    negative = token[i] == u'-';
    ++i;
  }
  long long value = 0;
  for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i) {
    // Capping at 2^32 in each step keeps value * 10 from overflowing on long digit runs, yet stays
    // above INT_MAX, so the final clamp still saturates.
    value = std::min<long long>(value * 10 + (token[i].unicode() - u'0'), 1LL << 32);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

QRect ParseRect(QString& rest) {
  // One statement per token fixes the order in which `rest` is consumed.
  const int x = ClampCoordinate(ParseInt(SplitToken(rest)));
  const int y = ClampCoordinate(ParseInt(SplitToken(rest)));
  const int width = std::max(0, ClampCoordinate(ParseInt(SplitToken(rest))));
  const int height = std::max(0, ClampCoordinate(ParseInt(SplitToken(rest))));
  return QRect(x, y, width, height);
}

}  // namespace solvanta
