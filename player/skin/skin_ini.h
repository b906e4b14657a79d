#pragma once
// Reader for one skin INI file with the rules of Windows profile files:
// section and key names match without case, the first section and the
// first key of a name win, a value loses its blanks and one pair of quotes.
#include <QString>
#include <QStringList>
#include <vector>

namespace solvanta {

class CSkinIni {
 public:
  static constexpr int kMaxValueChars = 2047;
  static constexpr int kMaxKeyListChars = 16383;  // names plus one separator each

  explicit CSkinIni(const QString& path);

  // The value of section/key, at most kMaxValueChars characters; `fallback`
  // when the section or key is absent.
  QString Read(const QString& section, const QString& key, const QString& fallback = {}) const;

  // Fills `keys` with the key names of the section in file order (duplicates
  // included); true when at least one key was found.
  bool GetKeys(const QString& section, QStringList& keys) const;

 private:
  struct Entry {
    QString key;
    QString value;
  };
  struct Section {
    QString name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(const QString& name) const;

  std::vector<Section> sections_;
};

}  // namespace solvanta
