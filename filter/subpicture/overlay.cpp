/*
 * Draws the run lists of two subpicture units onto a YUY2 picture. DrawSubpictures orders the
 * units by Pts and hands them to DrawUnit, which holds the unit's lock while it advances the unit
 * to the picture time and decides whether it shows and with which highlight box. DrawRuns then
 * walks the runs, cuts them at the box edges and passes the visible pieces to FillSpan or
 * BlendSpan. PtsOf and Displaying lock for a single read, so no unit lock is held when DrawUnit
 * takes its own.
 */
#include "filter/subpicture/overlay.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kovalmo {
namespace {

using Pattern = std::array<uint8_t, 4>;

// Two pixels of one colour in YUY2 order from an even or odd output column.
// The entry's V byte always lands on Cb and its U byte on Cr.
Pattern PatternAt(const PaletteEntry& c, int64_t column) {
  return (column & 1) == 0 ? Pattern{c.y, c.v, c.y, c.u} : Pattern{c.y, c.u, c.y, c.v};
}

// `bytes` is twice the pixel count; an odd last pixel gets the pattern's
// first two bytes.
void FillSpan(uint8_t* dst, size_t bytes, const Pattern& p) {
  size_t i = 0;
  for (; i + 4 <= bytes; i += 4) std::memcpy(dst + i, p.data(), 4);
  if (i < bytes) std::memcpy(dst + i, p.data(), 2);
}

// `k` is 1 to 14 here. The weights `k` and 16 - `k` add up to 16, so the sum is at most 16 * 255
// and fits a byte after the shift. With `k` = 4, a pattern byte of 200 over 100 gives (800 + 1200)
// >> 4 = 125.
void BlendSpan(uint8_t* dst, size_t bytes, const Pattern& p, unsigned k) {
  const unsigned keep = 16 - k;
  const std::array<unsigned, 4> weighted{p[0] * k, p[1] * k, p[2] * k, p[3] * k};
  for (size_t i = 0; i < bytes; ++i)
    dst[i] = static_cast<uint8_t>((weighted[i & 3] + dst[i] * keep) >> 4);
}

bool Displaying(const CSubpictureUnit& unit) {
  std::lock_guard guard(unit.lock);
  return unit.State == UnitState::Active || unit.State == UnitState::Finished;
}

int64_t PtsOf(const CSubpictureUnit& unit) {
  std::lock_guard guard(unit.lock);
  return unit.Pts;
}

struct HighlightBox {
  int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // inclusive, relative to the area
};

// Draws the unit's runs row by row; the caller holds the unit's lock.
void DrawRuns(const CSubpictureUnit& unit, const YuyvPicture& picture, const HighlightBox* box) {
  if (picture.stride <= 0 || picture.rows <= 0) return;
  const int64_t rowBytes = int64_t{picture.stride} * 2;
  // A buffer shorter than the stated rows limits drawing to the whole rows it holds.
  const int64_t rows = std::min<int64_t>(picture.rows, static_cast<int64_t>(picture.buffer.size()) / rowBytes);
  uint32_t index = 0;
  int32_t remaining = 0;
  const auto nextRun = [&] {
    while (index < unit.RunCount && unit.Runs[index].length == 0) ++index;
    if (index < unit.RunCount) remaining = unit.Runs[index].length;
  };
  nextRun();
  for (int32_t i = 0; i < unit.AreaHeight && index < unit.RunCount; ++i) {
    const int64_t row = int64_t{unit.AreaY} + i;
    const bool rowVisible = row < rows;
    const bool highlightRow = box && box->y0 <= i && i <= box->y1;
    for (int32_t x = 0; x < unit.AreaWidth && index < unit.RunCount;) {
      int32_t length = remaining;
      const int value = unit.Runs[index].value & 3;
      bool lit = false;
      if (highlightRow) {
        // A run that crosses a box edge is cut there and its rest is taken on the next pass: 10
        // pixels from x = 0 with a box of 4 to 6 become 4 plain, 3 lit and 3 plain.
        if (x < box->x0 && x + length > box->x0) {
          length = box->x0 - x;
        } else if (box->x0 <= x && x <= box->x1) {
          lit = true;
          if (x + length > box->x1 + 1) length = box->x1 - x + 1;
        }
      }
      const unsigned k = (lit ? unit.HighlightContrasts : unit.Contrasts)[value] & 15u;
      const int64_t column = int64_t{unit.AreaX} + x;
      const int64_t visible = std::min<int64_t>(length, picture.stride - column);
      // A piece that is clipped or transparent still uses up its run below, which keeps the later
      // runs in place.
      if (rowVisible && k != 0 && visible > 0) {
        const Pattern p = PatternAt((lit ? unit.HighlightColours : unit.Colours)[value], column);
        uint8_t* dst = picture.buffer.data() + (row * picture.stride + column) * 2;
        const auto bytes = static_cast<size_t>(visible * 2);
        if (k == 15) {
          FillSpan(dst, bytes, p);
        } else {
          BlendSpan(dst, bytes, p, k);
        }
      }
      x += length;
      remaining -= length;
      if (remaining == 0) {
        ++index;
        nextRun();
      }
    }
  }
}

}  // namespace

void DrawUnit(CSubpictureUnit& unit, const YuyvPicture& picture, int64_t t) {
  std::lock_guard guard(unit.lock);
  unit.AdvanceTo(t);
  if ((unit.State != UnitState::Active && unit.State != UnitState::Finished) || !unit.DisplayOn)
    return;
  const HighlightRecord& hli = unit.Hli;
  unit.HighlightActive = hli.HLISS != 0;
  if (!unit.HighlightActive) {
    // Compositing and ForcedDisplay count only without a highlight; a unit with one is drawn
    // whatever they say.
    if (unit.Compositing || unit.ForcedDisplay) DrawRuns(unit, picture, nullptr);
    return;
  }
  // Outside the highlight's time window the whole unit is hidden.
  if (hli.StartPTM != kNoPtmLimit && t < PtmTo100ns(hli.StartPTM)) return;
  if (hli.EndPTM != kNoPtmLimit && t > PtmTo100ns(hli.EndPTM)) return;
  const HighlightBox box{hli.StartX - unit.AreaX, hli.StopX - unit.AreaX, hli.StartY - unit.AreaY,
                         hli.StopY - unit.AreaY};
  DrawRuns(unit, picture, &box);
}

void DrawSubpictures(SubpictureDoubleBuffer& units, const YuyvPicture& picture, int64_t t) {
  const bool unit1Newer = PtsOf(units.Unit(0)) <= PtsOf(units.Unit(1));
  CSubpictureUnit& newer = units.Unit(unit1Newer ? 1 : 0);
  CSubpictureUnit& older = units.Unit(unit1Newer ? 0 : 1);
  DrawUnit(newer, picture, t);
  // Asked only now, because DrawUnit has brought the newer unit to `t`; the older one has not been
  // advanced yet.
  if (Displaying(newer) && Displaying(older)) {
    older.Clear();
  } else {
    DrawUnit(older, picture, t);
  }
}

}  // namespace kovalmo
