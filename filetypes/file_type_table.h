#pragma once
// The 32 media file types the player can take over, in check-box order, and
// the names and command of the player's own type.
#include <QString>
#include <array>

namespace solvanta {

struct FileTypeRow {
  const char* extension;     // with its dot, lower case
  const char* typeName;      // "Solvanta+" in every row
  const char* contentType;   // "Video file", "Audio file" or "Image file"
  const char* description;   // "Solvanta+ video", "... audio", "... image"
  const char* iconIndex;     // "0" in every row
};

inline constexpr int kFileTypeCount = 32;
inline constexpr int kFirstFileTypeBox = 1067;  // check box of row i is 1067 + i
inline constexpr char kPlayerTypeName[] = "Solvanta+";

extern const std::array<FileTypeRow, kFileTypeCount> FileTypeTable;

// Registry-style names of the player's type keys.
inline constexpr char kBackupTypeValue[] = "Backup type";
inline constexpr char kContentTypeValue[] = "Content Type";
QString PlayerTypeKey();          // "Solvanta+"
QString PlayerIconKey();          // "Solvanta+\DefaultIcon"
QString PlayerCommandKey();       // "Solvanta+\shell\open\command"

// "\"<program>\" \"%1\"": the command the type key opens a file with.
QString OpenCommand(const QString& programPath);
// "<program>,<icon index>".
QString DefaultIcon(const QString& programPath, const FileTypeRow& row);

// Type names and extensions compare without regard to case.
bool SameName(const QString& a, const QString& b);

}  // namespace solvanta
