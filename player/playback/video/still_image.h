#pragma once
// Still images: which paths are pictures rather than clips, and decoding them
// once into a QImage that the video window holds.
#include <QImage>
#include <QSize>
#include <QString>

namespace solvanta {

// True when the extension (from the last dot of the file name) is ".bmp",
// ".jpg", ".jpeg", ".gif" or ".tga", in any case.
bool IsStillImagePath(const QString& path);

// Decodes the whole picture; a null image (and a reason in *error) when the
// file cannot be read or decoded.
QImage LoadStillImage(const QString& path, QString* error = nullptr);

// "ORIGINAL SIZE: %d * %d" for the status display.
QString OriginalSizeText(QSize size);

}  // namespace solvanta
