/*
 * Reads and writes the player's saved values through QSettings and gathers them into one
 * PlayerSettings snapshot. ReadPlayerSettings works through ReadInt and ReadString, which put the
 * group in front of the name and fall back to a default. Slow rates are kept as text: FormatRate
 * makes that text and ParseCDecimal reads it, neither looking at the user's locale. The snapshot
 * is a copy, so a later WriteInt or WriteString does not change it.
 */
#include "player/shell/player_settings.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace solvanta {
namespace {

// The slash makes QSettings treat the first part as a group, so "Volume" is kept as
// "Setup/Volume".
const QString kGroup = QStringLiteral("Setup/");

const char* SkipBlanks(const char* begin, const char* end) {
  while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))) ++begin;
  return begin;
}

}  // namespace

double ParseCDecimal(const QByteArray& text) {
  const char* end = text.constData() + text.size();
  const char* begin = SkipBlanks(text.constData(), end);
  // from_chars takes a leading minus but no plus; without this step "+0.5" would read as 0.
  if (begin != end && *begin == '+') ++begin;
  double value = 0.0;
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() ? value : 0.0;
}

int ParseCInteger(const QByteArray& text) {
  const char* end = text.constData() + text.size();
  const char* begin = SkipBlanks(text.constData(), end);
  bool negative = false;
  if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  long long value = 0;
  for (; begin != end && *begin >= '0' && *begin <= '9'; ++begin) {
    // The cap keeps long digit runs from overflowing while staying above INT_MAX, so the final
    // clamp still sees "too large". "99999999999" is held at 4294967296 from its tenth digit on
    // and ends as 2147483647.
    value = std::min<long long>(value * 10 + (*begin - '0'), 1LL << 32);
  }
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

CSettingsStore::CSettingsStore()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Kestrelvan"), QStringLiteral("Solvanta"))) {}

CSettingsStore::CSettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

int CSettingsStore::ReadInt(const QString& name, int fallback) const {
  const QVariant value = settings_->value(kGroup + name);
  if (!value.isValid()) return fallback;
  bool ok = false;
  // A stored text such as "abc" fails the conversion and gives the fallback, not 0.
  const int number = value.toInt(&ok);
  return ok ? number : fallback;
}

QString CSettingsStore::ReadString(const QString& name, const QString& fallback) const {
  const QVariant value = settings_->value(kGroup + name);
  if (!value.isValid() || !value.canConvert<QString>()) return fallback;
  return value.toString();
}

void CSettingsStore::WriteInt(const QString& name, int value) { settings_->setValue(kGroup + name, value); }

void CSettingsStore::WriteString(const QString& name, const QString& value) {
  settings_->setValue(kGroup + name, value);
}

void CSettingsStore::Sync() { settings_->sync(); }

PlayerSettings ReadPlayerSettings(const CSettingsStore& store) {
  auto rate = [&](const char* name) {
    // The "0.5" stands in only when ReadString finds no text; a stored text that is no number
    // becomes 0.0 here.
    return static_cast<float>(
        ParseCDecimal(store.ReadString(QString::fromLatin1(name), QStringLiteral("0.5")).toLatin1()));
  };
  PlayerSettings s;
  s.fullScreenOnPlay = store.ReadInt(QStringLiteral("g_bFullscreen"), 0);
  s.autoStart = store.ReadInt(QStringLiteral("AutoStart"), 0);
  s.skipForward = store.ReadInt(QStringLiteral("SkipForward"), 20);
  s.skipBackward = store.ReadInt(QStringLiteral("SkipBackward"), 10);
  s.fastForward = store.ReadInt(QStringLiteral("FastForward"), 2);
  s.fastBackward = store.ReadInt(QStringLiteral("FastBackward"), 2);
  s.slowForward = rate("SlowlyForward");
  s.slowBackward = rate("SlowlyBackward");
  s.volume = store.ReadInt(QStringLiteral("Volume"), 100);
  s.currentSkin = store.ReadString(QStringLiteral("mCurrentSkin"), QString());
  return s;
}

QString FormatRate(float rate) {
  char text[32];
  // to_chars adds no terminating null, so the length comes from result.ptr. 0.9f widens to about
  // 0.89999998, which three digits bring back to "0.9".
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(rate),
                                    std::chars_format::general, 3);
  return QString::fromLatin1(text, result.ptr - text);
}

bool IsFirstRun(const CSettingsStore& store) { return store.ReadInt(QStringLiteral("bFirst"), 0) == 0; }

void MarkFirstRunDone(CSettingsStore& store) { store.WriteInt(QStringLiteral("bFirst"), 1); }

}  // namespace solvanta
