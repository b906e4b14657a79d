// Reads arbitrary bytes as a skin INI file and asks it for the key lists and
// values of every section the bytes name and of the sections skins use;
// traps when an answer breaks the reader's limits.
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "player/skin/skin_ini.h"

namespace {

// The names between '[' and ']' (or the line's end) in the text, at most 64.
QStringList NamedSections(const QString& text) {
  QStringList names = {"BACKGROUND", "BUTTON", "TEXTINFO", ""};
  for (qsizetype at = text.indexOf(u'['); at >= 0 && names.size() < 64; at = text.indexOf(u'[', at + 1)) {
    qsizetype end = at + 1;
    while (end < text.size() && text[end] != u']' && text[end] != u'\n') ++end;
    names.append(text.mid(at + 1, end - at - 1).trimmed());
  }
  return names;
}

// ASCII letters in the other case: names that must match without case.
QString SwapAsciiCase(QString text) {
  for (QChar& c : text) {
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - 32);
    else if (c >= u'A' && c <= u'Z')
      c = QChar(c.unicode() + 32);
  }
  return text;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/skin_ini_fuzz_" + std::to_string(getpid()) + ".ini";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  const solvanta::CSkinIni ini(QString::fromStdString(path));
  for (const QString& section :
       NamedSections(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))) {
    QStringList keys;
    const bool found = ini.GetKeys(section, keys);
    Check(found == !keys.isEmpty());
    qsizetype listed = 0;
    for (const QString& key : keys) {
      listed += key.size() + 1;
      const QString value = ini.Read(section, key, QStringLiteral("absent"));
      Check(value.size() <= solvanta::CSkinIni::kMaxValueChars);
      // The first key of a name wins, without regard to case.
      Check(value == ini.Read(SwapAsciiCase(section), SwapAsciiCase(key), QStringLiteral("absent")));
    }
    Check(listed <= solvanta::CSkinIni::kMaxKeyListChars);
  }
  return 0;
}
