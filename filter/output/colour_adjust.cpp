/*
 * Turns four integer controls into byte vectors that a row conversion can apply with saturating
 * arithmetic, and keeps controls and vectors together behind one mutex. A new setting is clamped,
 * split into add and subtract parts, then stored along with the original values. Readers get
 * copies, so a later change does not disturb a conversion in progress.
 */
#include "filter/output/colour_adjust.h"

#include <algorithm>

namespace kovalmo {

namespace {

uint8_t Byte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Offsets from neutral, split into the part to add and the part to subtract
// so that both steps can saturate on unsigned bytes.
uint8_t Above(int32_t control) { return static_cast<uint8_t>(std::max(Byte(control) - 128, 0)); }
// At most one of the two parts is nonzero: a control of 100 gives Above 0 and Below 28.
uint8_t Below(int32_t control) { return static_cast<uint8_t>(std::max(128 - Byte(control), 0)); }

}  // namespace

ColourAdjust MakeColourAdjust(const ColourControls& controls) {
  ColourAdjust adjust;
  for (size_t i = 0; i < 8; i += 4) {
    for (size_t y : {i, i + 2}) {
      adjust.AddVector[y] = Above(controls.Brightness);
      adjust.SubVector[y] = Below(controls.Brightness);
    }
    adjust.AddVector[i + 1] = Above(controls.CbShift);
    adjust.SubVector[i + 1] = Below(controls.CbShift);
    adjust.AddVector[i + 3] = Above(controls.CrShift);
    adjust.SubVector[i + 3] = Below(controls.CrShift);
  }
  const int contrast = Byte(controls.Contrast);
  adjust.ContrastDelta.fill(static_cast<uint8_t>(contrast > 128 ? contrast - 128 : 128 - contrast));
  // Contrast 100 gives delta 28 with inversion, so luma 200 drops to 172 and luma 50 rises to 78.
  adjust.ContrastInvert.fill(contrast < 128 ? 0xFF : 0x00);
  adjust.MidGrey.fill(0x80);

  const auto zero = [](const std::array<uint8_t, 8>& v) {
    return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0; });
  };
  adjust.AdjustEnabled = !(contrast == 128 && zero(adjust.AddVector) && zero(adjust.SubVector));
  return adjust;
}

void ColourSettings::SetColourControls(const ColourControls& controls) {
  // Derived before locking, so the mutex is held just for the two assignments.
  const ColourAdjust adjust = MakeColourAdjust(controls);
  const std::lock_guard lock(mutex_);
  controls_ = controls;
  adjust_ = adjust;
}

ColourControls ColourSettings::Controls() const {
  const std::lock_guard lock(mutex_);
  return controls_;
}

ColourAdjust ColourSettings::Adjust() const {
  const std::lock_guard lock(mutex_);
  return adjust_;
}

}  // namespace kovalmo
