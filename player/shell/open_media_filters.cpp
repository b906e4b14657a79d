/*
 * Builds the file chooser's filter strings from a fixed table of file groups, in table order, so
 * the first row is the one preselected.
 */
#include "player/shell/open_media_filters.h"

#include <array>

namespace solvanta {
namespace {

struct FilterRow {
  const char* description;
  const char* patterns;  // ';'-separated
};

// The first row repeats the patterns of the typed groups below it, so a new extension belongs
// there as well as in its own row. The array size must match the rows: a shortfall would leave
// null pointers and add an empty entry.
constexpr std::array<FilterRow, 8> kFilters = {{
    {"Media Files (all types)",
     "*.ifo;*.asf;*.wma;*.wmv;*.avi;*.qt;*.mov;*.mpg;*.mpeg;*.m1v;*.dat;*.mp4;*.divx;*.div;*.ogm;*.wav;"
     "*.mpa;*.mp2;*.mp3;*.au;*.aif;*.aiff;*.snd;*.mid;*.midi;*.rmi;*.ogg;*.ac3;*.jpg;*.bmp;*.gif;*.tga;"
     "*.jpeg"},
    {"Video DVD (*.ifo)", "*.ifo"},
    {"Windows Media Files (*.asf;*.wma;*.wmv)", "*.asf; *.wma; *.wmv"},
    {"Video Files (*.avi;*.qt;*.mov;*.mpg;*.mpeg;*.m1v;*.dat;*.mp4;*.divx;*.div;*.ogm)",
     "*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v; *.dat; *.mp4; *.divx; *.div; *.ogm"},
    {"Audio files (*.wav;*.mpa;*.mp2;*.mp3;*.au;*.aif;*.aiff;*.snd;*.ogg;*.ac3)",
     "*.wav; *.mpa; *.mp2; *.mp3; *.au; *.aif; *.aiff; *.snd; *.ogg; *.ac3"},
    {"MIDI Files (*.mid;*.midi;*.rmi)", "*.mid; *.midi; *.rmi"},
    {"Image Files (*.jpg;*.jpeg;*.bmp;*.gif;*.tga)", "*.jpg; *.jpeg; *.bmp; *.gif; *.tga"},
    // "*.*" would hide files without an extension here.
    {"Any Files (*.*)", "*"},
}};

}  // namespace

QStringList OpenMediaFileFilters() {
  QStringList filters;
  for (const FilterRow& row : kFilters) {
    QStringList patterns;
    // "*.mid; *.midi" splits into "*.mid" and " *.midi"; trimming drops the blank and the join
    // gives "*.mid *.midi".
    for (const QString& pattern : QString::fromLatin1(row.patterns).split(u';', Qt::SkipEmptyParts)) {
      patterns << pattern.trimmed();
    }
    filters << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(row.description), patterns.join(u' '));
  }
  return filters;
}

}  // namespace solvanta
