/*
 * Holds the fixed table of media extensions and builds the key names, open command and icon text
 * of the player's own type. A row's index is its identity: the dialog derives check box ids from
 * it and the stored checks are indexed by it.
 */
#include "filetypes/file_type_table.h"

namespace solvanta {
namespace {

constexpr FileTypeRow Video(const char* extension) {
  return {extension, kPlayerTypeName, "Video file", "Solvanta+ video", "0"};
}
constexpr FileTypeRow Audio(const char* extension) {
  return {extension, kPlayerTypeName, "Audio file", "Solvanta+ audio", "0"};
}
constexpr FileTypeRow Image(const char* extension) {
  return {extension, kPlayerTypeName, "Image file", "Solvanta+ image", "0"};
}

}  // namespace

// Keep the order when adding a type: ".ogm" sits at index 31, after the images, so box 1098 is its
// box although it is a video.
const std::array<FileTypeRow, kFileTypeCount> FileTypeTable = {{
    Video(".wmv"), Video(".mpg"), Video(".mpeg"), Video(".m1v"), Video(".dat"), Video(".qt"),
    Video(".mov"), Video(".asf"), Video(".m2v"), Video(".ifo"), Video(".avi"), Video(".divx"),
    Video(".mp4"),
    Audio(".mp3"), Audio(".mp2"), Audio(".mpa"), Audio(".wav"), Audio(".wma"), Audio(".au"),
    Audio(".aif"), Audio(".aiff"), Audio(".snd"), Audio(".mid"), Audio(".midi"), Audio(".rmi"),
    Audio(".ogg"),
    Image(".bmp"), Image(".jpg"), Image(".jpeg"), Image(".gif"), Image(".tga"),
    Video(".ogm"),
}};

QString PlayerTypeKey() { return QString::fromLatin1(kPlayerTypeName); }
QString PlayerIconKey() { return PlayerTypeKey() + QStringLiteral("\\DefaultIcon"); }
QString PlayerCommandKey() { return PlayerTypeKey() + QStringLiteral("\\shell\\open\\command"); }

QString OpenCommand(const QString& programPath) {
  // Both markers are filled in one pass, so a "%1" inside the program path is not replaced, and
  // the second argument puts a literal "%1" back for the file name.
  return QStringLiteral("\"%1\" \"%2\"").arg(programPath, QStringLiteral("%1"));
}

QString DefaultIcon(const QString& programPath, const FileTypeRow& row) {
  return programPath + QLatin1Char(',') + QString::fromLatin1(row.iconIndex);
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace solvanta
