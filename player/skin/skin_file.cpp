/*
 * Reads a skin's INI file into plain structures without loading images or creating controls. Each
 * control section is first collected as numbered strings, and each string is then taken apart from
 * left to right. The parsers share one rule: every SplitToken or ParseRect call consumes the front
 * of the string, so the order of the statements is the file format and cannot be rearranged.
 */
#include "player/skin/skin_file.h"

#include "player/skin/skin_ini.h"
#include "player/skin/skin_tokens.h"

namespace solvanta {

// The key count limits the numbers tried, so a gap can hide later entries: keys 1, 2 and 5 make it
// read 1, 2 and 3, and 5 is never reached. Empty or absent numbers are skipped, so positions in
// the result can differ from the numbers in the file.
std::vector<QString> ReadSectionEntries(const CSkinIni& ini, const QString& section) {
  QStringList keys;
  ini.GetKeys(section, keys);
  std::vector<QString> entries;
  for (qsizetype n = 1; n <= keys.size(); ++n) {
    QString value = ini.Read(section, QString::number(n));
    if (!value.isEmpty()) entries.push_back(std::move(value));
  }
  return entries;
}

// The parameter is a copy, so consuming it leaves the caller's string intact.
SkinButtonEntry ParseButtonEntry(QString value) {
  SkinButtonEntry entry;
  entry.name = SplitToken(value);
  entry.rect = ParseRect(value);
  entry.tooltip = SplitToken(value);
  entry.twoState = FlagIs(SplitToken(value), u'T');
  return entry;
}

SkinTextEntry ParseTextEntry(QString value) {
  SkinTextEntry entry;
  entry.name = SplitToken(value);
  // The whole token is consumed even when the face name is cut to the limit, so the following
  // fields stay aligned.
  entry.face = SplitToken(value).left(kMaxFaceNameChars);
  entry.bold = FlagIs(SplitToken(value), u'T');
  entry.italic = FlagIs(SplitToken(value), u'F');
  entry.height = ParseInt(SplitToken(value));
  entry.colour = static_cast<quint32>(ParseInt(SplitToken(value)));
  entry.rect = ParseRect(value);
  entry.text = SplitToken(value);
  return entry;
}

SkinTrackbarEntry ParseTrackbarEntry(QString value) {
  SkinTrackbarEntry entry;
  entry.name = SplitToken(value);
  entry.thumbImage = SplitToken(value);
  entry.thumbDragImage = SplitToken(value);
  entry.rect = ParseRect(value);
  entry.horizontal = FlagIs(SplitToken(value), u'H');
  entry.position = ParseInt(SplitToken(value));
  return entry;
}

// The tooltip comes before the rectangle here, whereas a button entry has it after.
SkinProgressEntry ParseProgressEntry(QString value) {
  SkinProgressEntry entry;
  entry.name = SplitToken(value);
  entry.tooltip = SplitToken(value);
  entry.rect = ParseRect(value);
  entry.vertical = FlagIs(SplitToken(value), u'H');
  return entry;
}

SkinFile ReadSkinFile(const QString& path) {
  const CSkinIni ini(path);
  SkinFile skin;
  skin.background.main = ini.Read("BACKGROUND", "Main");
  skin.background.mask = ini.Read("BACKGROUND", "Mask");
  skin.background.over = ini.Read("BACKGROUND", "Over");
  skin.background.selected = ini.Read("BACKGROUND", "Selected");
  skin.background.disabled = ini.Read("BACKGROUND", "Disabled");
  for (QString& v : ReadSectionEntries(ini, "BUTTON")) skin.buttons.push_back(ParseButtonEntry(v));
  for (QString& v : ReadSectionEntries(ini, "TEXTINFO")) skin.texts.push_back(ParseTextEntry(v));
  for (QString& v : ReadSectionEntries(ini, "TRACKBARINFO")) {
    skin.trackbars.push_back(ParseTrackbarEntry(v));
  }
  for (QString& v : ReadSectionEntries(ini, "PROGRESSINFO")) {
    skin.progressBars.push_back(ParseProgressEntry(v));
  }
  return skin;
}

}  // namespace solvanta
