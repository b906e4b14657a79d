// The two subpicture unit buffers of the subpicture input: packs and
// highlight records find their unit by presentation time; palette and
// compositing go to both.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "filter/subpicture/subpicture_unit.h"

namespace kovalmo {

// Ids of the DVD subpicture property set (AM_KSPROPSETID_DvdSubPic).
enum DvdSubpictureProperty : uint32_t {
  kSubpicPalette = 0,      // AM_PROPERTY_DVDSUBPIC_PALETTE
  kSubpicHighlight = 1,    // AM_PROPERTY_DVDSUBPIC_HLI
  kSubpicCompositeOn = 2,  // AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON
};

class SubpictureDoubleBuffer {
 public:
  // Asked for after a highlight with colours arrives, a unit is complete or
  // compositing changes, so that a still picture is redrawn with it;
  // called with no unit lock held.
  using RedrawRequest = std::function<void()>;

  explicit SubpictureDoubleBuffer(RedrawRequest redraw = {}) : redraw_(std::move(redraw)) {}

  // One sample of the subpicture input with its start time, if it has one.
  // Samples without times belong to the unit of the last sample that had
  // them (the continuation packs of a unit carry none).
  void Receive(std::span<const uint8_t> sample, std::optional<int64_t> start);

  // Set on the property set: true for S_OK, false for S_FALSE. A palette or
  // highlight shorter than its record is ignored.
  bool SetProperty(uint32_t id, std::span<const uint8_t> data);
  void SetPalette(const Palette16& palette);
  void SetHighlight(const HighlightRecord& record);
  void SetCompositing(bool on);

  // Flush and activation.
  void ClearAll();

  CSubpictureUnit& Unit(int index) { return units_[static_cast<size_t>(index)]; }

  // The unit for presentation time `p`: the one already keyed to it, else
  // the older one, cleared. A non-zero `p` becomes its time.
  CSubpictureUnit& ChooseUnit(int64_t p);

 private:
  std::array<CSubpictureUnit, 2> units_;
  // Keeps choosing a unit and keying it to its time in one step when packs
  // and highlights arrive on different threads.
  std::mutex choice_;
  RedrawRequest redraw_;
  int64_t lastStart_ = 0;
};

}  // namespace kovalmo
