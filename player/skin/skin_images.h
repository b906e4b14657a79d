#pragma once
// Skin images: where they live, decoding them, cutting a control's look out
// of a full-window image.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace solvanta {

// The folder of a skin file, absolute, ending in exactly one '/'.
QString SkinDirectory(const QString& skinPath);

// Decodes `file` into `image` (replacing what it held) and reports its size.
// A missing, unreadable, oversized or undecodable file leaves `image` empty
// and `size` 0x0 and returns false.
bool LoadImageFile(const QString& file, QImage& image, QSize& size);

// The part of a full-window `source` under `rect`; empty when `source` is.
QImage CutImage(const QImage& source, const QRect& rect);

}  // namespace solvanta
