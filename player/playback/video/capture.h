#pragma once
// Frame capture to a bitmap file and opening it with the desktop's viewer.
#include <QImage>
#include <QString>

namespace solvanta {

// "VideoImage.bmp" in the current directory, as an absolute path: capture and
// open capture use the same file even if the directory changes later.
QString CaptureFilePath();

// Writes `picture` as a complete BMP file at `path`: written beside it and
// renamed over the old file only when complete. False (and the old file
// untouched) on a null picture or any write failure.
bool WriteCaptureBmp(const QImage& picture, const QString& path);

// Asks the desktop to open `path` with its picture viewer; the result is
// ignored.
void OpenCaptureFile(const QString& path);

}  // namespace solvanta
