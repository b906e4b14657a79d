// Reads arbitrary bytes as one 2048-byte DVD pack: the stream it carries, a
// navigation pack's PCI (every button's highlight) and DSI (a scan step at
// several rates), a video payload's frame length and first picture's end.
// Traps when a payload or an offset lies outside the pack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "player/dvd/source/dvd_packs.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvanta::dvd;
  const std::span<const uint8_t> block(data, std::min<size_t>(size, 2048));

  if (const std::optional<PackInfo> info = ParsePack(block)) {
    Check(info->payloadOffset <= block.size() && info->payloadSize <= block.size() - info->payloadOffset);
    if (info->pts) Check(*info->pts >= 0 && *info->pts < (int64_t{1} << 33));
    const std::span<const uint8_t> payload = block.subspan(info->payloadOffset, info->payloadSize);
    if (const std::optional<int64_t> ticks = FrameTicks(payload)) Check(*ticks >= 1500 && *ticks <= 3754);
    ReferencePictureEnd end;
    // The payload fed twice, as two packs of one VOBU.
    for (int i = 0; i < 2; ++i)
      if (const std::optional<std::size_t> at = end.Feed(payload)) Check(*at < payload.size());
  }

  if (const std::optional<pci_t> pci = ReadPci(block)) {
    for (int button = 0; button <= 37; ++button) {
      const HighlightRecord record = ButtonHighlight(*pci, button, button & 1, -int64_t{data[0]} << 20);
      Check(record.status <= 3);
      Check(record.startPtm != 0);
      record.Serialize();
    }
  }

  if (const std::optional<dsi_t> dsi = ReadDsi(block)) {
    for (const double rate : {-32.0, -8.0, -2.0, -0.5, 0.5, 2.0, 8.0, 32.0, 480.0}) {
      const std::optional<ScanStep> step = ChooseScanStep(dsi->vobu_sri, rate);
      Check(step.has_value());
      Check(rate > 0 ? step->sectors >= 0 : step->sectors < 0);
      Check(step->showTicks > 0);
    }
  }
  return 0;
}
