#include "filter/subpicture/subpicture_double_buffer.h"

#include "filter/subpicture/subpicture_pack.h"

namespace kovalmo {
namespace {

int64_t PtsOf(const CSubpictureUnit& unit) {
  std::lock_guard guard(unit.lock);
  return unit.Pts;
}

}  // namespace

CSubpictureUnit& SubpictureDoubleBuffer::ChooseUnit(int64_t p) {
  std::lock_guard choosing(choice_);
  const int64_t pts0 = PtsOf(units_[0]);
  const int64_t pts1 = PtsOf(units_[1]);
  CSubpictureUnit* unit = nullptr;
  if (p == pts0) {
    unit = &units_[0];
  } else if (p == pts1) {
    unit = &units_[1];
  } else {
    unit = pts1 <= pts0 ? &units_[1] : &units_[0];
    unit->Clear();
  }
  if (p != 0) {
    std::lock_guard guard(unit->lock);
    unit->Pts = p;
  }
  return *unit;
}

void SubpictureDoubleBuffer::Receive(std::span<const uint8_t> sample, std::optional<int64_t> start) {
  if (sample.empty()) return;
  if (start) lastStart_ = *start;
  const auto payload = SubpicturePayload(sample);
  if (!payload) return;
  // Packs travel apart from the pictures: a unit completed after the
  // picture of its time went out (at a still, the last one for good) is
  // drawn by redrawing that picture.
  if (ChooseUnit(lastStart_).ReceivePayload(*payload) && redraw_) redraw_();
}

bool SubpictureDoubleBuffer::SetProperty(uint32_t id, std::span<const uint8_t> data) {
  switch (id) {
    case kSubpicPalette:
      if (data.size() >= kPalettePropertySize) SetPalette(PaletteFromProperty(data));
      return true;
    case kSubpicHighlight:
      if (const auto record = ParseHighlightRecord(data)) SetHighlight(*record);
      return true;
    case kSubpicCompositeOn:
      if (data.size() >= 4) SetCompositing((data[0] | data[1] | data[2] | data[3]) != 0);
      return false;
    default: return false;
  }
}

void SubpictureDoubleBuffer::SetPalette(const Palette16& palette) {
  for (auto& unit : units_) {
    std::lock_guard guard(unit.lock);
    unit.Palette = palette;
  }
}

void SubpictureDoubleBuffer::SetHighlight(const HighlightRecord& record) {
  if (record.StartPTM == 0) return;
  // The redraw goes through the output's delivery, which takes its own
  // locks and then draws both units: it must not be asked for while a unit
  // lock is held.
  if (ChooseUnit(PtmTo100ns(record.StartPTM)).SetHighlight(record) && redraw_) redraw_();
}

void SubpictureDoubleBuffer::SetCompositing(bool on) {
  bool changed = false;
  for (auto& unit : units_) {
    std::lock_guard guard(unit.lock);
    changed = changed || unit.Compositing != on;
    unit.Compositing = on;
  }
  // Subtitles turned on or off in a still or a pause show at once.
  if (changed && redraw_) redraw_();
}

void SubpictureDoubleBuffer::ClearAll() {
  for (auto& unit : units_) unit.Clear();
}

}  // namespace kovalmo
