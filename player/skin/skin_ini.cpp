/*
 * Parses a whole INI file into memory in the constructor and answers lookups from that copy, so
 * later edits to the file go unseen. Sections and entries stay in file order and both lookups scan
 * from the front, which is what makes the first of several equal names win. A file that can't be
 * read leaves no sections, so reads give the fallback and key lists come back empty.
 */
#include "player/skin/skin_ini.h"

#include "player/skin/skin_files.h"

namespace solvanta {
namespace {

// A skin file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxIniBytes = 4 * 1024 * 1024;

QString Unquote(QString value) {
  // A lone quote has to stay: with size 1 the first and the last character are the same one.
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == u'"' || first == u'\'') && value.back() == first) {
      value = value.mid(1, value.size() - 2);
    }
  }
  return value;
}

}  // namespace

CSkinIni::CSkinIni(const QString& path) {
  const auto data = ReadBoundedFile(path, kMaxIniBytes);
  if (!data) return;
  QString text = QString::fromUtf8(*data);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // byte-order mark of some editors
  Section* current = nullptr;
  for (QStringView rawLine : QStringView(text).split(u'\n')) {
    const QStringView line = rawLine.trimmed();
    if (line.isEmpty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      const auto close = line.indexOf(u']');
      const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
      sections_.push_back(Section{name, {}});
      // Taken anew after each push_back, because growing the vector can move the sections and
      // leave the old pointer dangling.
      current = &sections_.back();
      continue;
    }
    const auto equals = line.indexOf(u'=');
    if (current == nullptr || equals < 0) continue;
    current->entries.push_back(Entry{line.left(equals).trimmed().toString(),
                                     Unquote(line.mid(equals + 1).trimmed().toString())});
  }
}

const CSkinIni::Section* CSkinIni::FindSection(const QString& name) const {
  for (const Section& section : sections_) {
    if (section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
  }
  return nullptr;
}

QString CSkinIni::Read(const QString& section, const QString& key, const QString& fallback) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return fallback.left(kMaxValueChars);
  for (const Entry& entry : found->entries) {
    if (entry.key.compare(key, Qt::CaseInsensitive) == 0) return entry.value.left(kMaxValueChars);
  }
  return fallback.left(kMaxValueChars);
}

bool CSkinIni::GetKeys(const QString& section, QStringList& keys) const {
  keys.clear();
  const Section* found = FindSection(section);
  if (found == nullptr) return false;
  qsizetype used = 0;
  for (const Entry& entry : found->entries) {
    used += entry.key.size() + 1;
    // The key that would pass the limit is left out whole, not cut.
    if (used > kMaxKeyListChars) break;
    keys.append(entry.key);
  }
  return !keys.isEmpty();
}

}  // namespace solvanta
