#pragma once
// Draws a skin's full-window images and thumbs and writes its INI file.
#include <QString>

#include "tools/skingen/skin_specs.h"

namespace skingen {

// Writes <name>.ini and its images into `folder`; false on a write error.
bool WriteSkin(const SkinSpec& spec, const QString& folder);

// The program icon.
bool WriteIcon(const QString& file);

}  // namespace skingen
