#pragma once
// What a skin INI file describes: five full-window images and the entries of
// its four control sections, read with the numbering and token rules.
#include <QRect>
#include <QString>
#include <vector>

namespace solvanta {

class CSkinIni;

struct SkinBackground {
  QString main, mask, over, selected, disabled;
};

struct SkinButtonEntry {
  QString name;
  QRect rect;
  QString tooltip;
  bool twoState = false;
};

struct SkinTextEntry {
  QString name;
  QString face;
  bool bold = false;
  bool italic = false;
  int height = 0;
  quint32 colour = 0;  // red in the low byte, then green, then blue
  QRect rect;
  QString text;
};

struct SkinTrackbarEntry {
  QString name;
  QString thumbImage;
  QString thumbDragImage;
  QRect rect;
  bool horizontal = false;
  int position = 0;
};

struct SkinProgressEntry {
  QString name;
  QString tooltip;
  QRect rect;
  bool vertical = false;  // the "H" axis flag: clicks measured along y
};

struct SkinFile {
  SkinBackground background;
  std::vector<SkinButtonEntry> buttons;
  std::vector<SkinTextEntry> texts;
  std::vector<SkinTrackbarEntry> trackbars;
  std::vector<SkinProgressEntry> progressBars;
};

// The non-empty entries "1".."N" of a section, N being its number of keys.
std::vector<QString> ReadSectionEntries(const CSkinIni& ini, const QString& section);

SkinButtonEntry ParseButtonEntry(QString value);
SkinTextEntry ParseTextEntry(QString value);
SkinTrackbarEntry ParseTrackbarEntry(QString value);
SkinProgressEntry ParseProgressEntry(QString value);

SkinFile ReadSkinFile(const QString& path);

}  // namespace solvanta
