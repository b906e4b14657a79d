// One DVD subpicture unit: collected from its packs, its header parsed, its
// display control sequences executed as picture time passes, and its pixel
// data run-length decoded for the overlay.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "filter/subpicture/highlight.h"
#include "filter/subpicture/palette.h"

namespace kovalmo {

enum class UnitState : uint8_t { Empty, Collecting, Complete, Parsed, Active, Finished };

struct SubpictureRun {
  uint16_t length = 0;
  uint16_t value = 0;  // pixel value 0..3

  friend constexpr bool operator==(const SubpictureRun&, const SubpictureRun&) = default;
};

// Pixel values index the colour and contrast tables in this order.
enum PixelValue : int { kBackground = 0, kPattern = 1, kEmphasis1 = 2, kEmphasis2 = 3 };

class CSubpictureUnit {
 public:
  static constexpr size_t kDataCapacity = 65536;
  static constexpr size_t kRunCapacity = 65536;
  static constexpr int32_t kMaxAreaWidth = 720;

  CSubpictureUnit();

  // Empties the unit for a new one: keeps the time, palette, colour and
  // contrast tables, area, runs and the compositing switch.
  void Clear();
  // Adds the bytes of one pack; clears the unit when they do not fit (more
  // than the unit's own size or the buffer), parses the header once the
  // unit is complete. True when this pack completed a unit that can be shown.
  bool ReceivePayload(std::span<const uint8_t> payload);
  // Executes the control sequences due at picture time `t`.
  void AdvanceTo(int64_t t);
  // Keeps the highlight record; true when it carries colours (the still
  // picture should then be redrawn).
  bool SetHighlight(const HighlightRecord& record);

  // Every member below is guarded by `lock` (re-entrant: a redraw may
  // reach the drawing on a thread that already holds it).
  mutable std::recursive_mutex lock;

  bool Compositing = false;
  int64_t Pts = 0;
  int64_t NextTime = 0;
  UnitState State = UnitState::Empty;
  uint32_t Length = 0;
  std::vector<uint8_t> Data;
  uint32_t DcsqTableOffset = 0;
  uint32_t CurrentDcsq = 0;
  HighlightRecord Hli;
  uint16_t TopOffset = 0;
  uint16_t BottomOffset = 0;
  int32_t AreaX = 0;
  int32_t AreaY = 0;
  int32_t AreaWidth = 0;
  int32_t AreaHeight = 0;
  std::array<PaletteEntry, 4> Colours{};
  std::array<uint8_t, 4> Contrasts{};
  std::array<PaletteEntry, 4> HighlightColours{};
  std::array<uint8_t, 4> HighlightContrasts{};
  Palette16 Palette = kDefaultSubpicturePalette;
  bool DisplayOn = false;
  // The display was started by a forced-start command: such a unit shows
  // even while compositing is off.
  bool ForcedDisplay = false;
  bool HighlightActive = false;
  std::vector<SubpictureRun> Runs;
  uint32_t RunCount = 0;

 private:
  bool Append(std::span<const uint8_t> payload);
  void ParseHeader();
  uint16_t Be16(uint32_t at) const;
  // Runs the commands in [begin, end); true when the area or the pixel
  // data addresses changed.
  bool ExecuteCommands(uint32_t begin, uint32_t end);
  void SetColours(uint8_t b1, uint8_t b2);
  void DecodePixelData();
};

// A delay of control sequences (SP_DCSQ_STM, 1/87 s) in 100 ns.
constexpr int64_t DelayTo100ns(uint16_t stm) { return int64_t{stm} * 10'000'000 / 87; }

}  // namespace kovalmo
