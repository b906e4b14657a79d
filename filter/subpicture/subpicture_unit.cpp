#include "filter/subpicture/subpicture_unit.h"

#include <cstring>

#include "filter/subpicture/run_length.h"

namespace kovalmo {
namespace {

// Display control commands and their lengths in bytes (command byte included).
enum Command : uint8_t {
  kForcedStart = 0x00,
  kStartDisplay = 0x01,
  kStopDisplay = 0x02,
  kSetColour = 0x03,
  kSetContrast = 0x04,
  kSetArea = 0x05,
  kSetPixelAddresses = 0x06,
  kEndOfCommands = 0xFF,
};

constexpr uint32_t CommandLength(uint8_t command) {
  switch (command) {
    case kSetColour:
    case kSetContrast: return 3;
    case kSetArea: return 7;
    case kSetPixelAddresses: return 5;
    default: return 1;  // unknown commands are skipped a byte at a time
  }
}

// Colours used when a set-colour command names palette entry 0 four times.
constexpr std::array<PaletteEntry, 4> kGreyScale{{
    {0x10, 0x80, 0x81}, {0xB0, 0x80, 0x81}, {0x80, 0x80, 0x81}, {0x10, 0x80, 0x81}}};

// Nibble pairs of command and highlight bytes: high nibble to `hi`, low to `lo`.
template <typename T, typename F>
void SplitNibbles(uint8_t byte, std::array<T, 4>& table, int hi, int lo, F&& map) {
  table[hi] = map(byte >> 4);
  table[lo] = map(byte & 15);
}

}  // namespace

CSubpictureUnit::CSubpictureUnit() : Data(kDataCapacity), Runs(kRunCapacity) {}

void CSubpictureUnit::Clear() {
  std::lock_guard guard(lock);
  State = UnitState::Empty;
  Length = 0;
  DisplayOn = false;
  ForcedDisplay = false;
  Hli = {};
}

uint16_t CSubpictureUnit::Be16(uint32_t at) const {
  return static_cast<uint16_t>(Data[at] << 8 | Data[at + 1]);
}

bool CSubpictureUnit::Append(std::span<const uint8_t> payload) {
  if (State != UnitState::Empty && State != UnitState::Collecting) return false;
  if (Length + payload.size() > kDataCapacity) return false;
  if (!payload.empty()) std::memcpy(&Data[Length], payload.data(), payload.size());
  Length += static_cast<uint32_t>(payload.size());
  // Until both size bytes are in, the unit's size is not known.
  const uint32_t expected = Length >= 2 ? Be16(0) : UINT32_MAX;
  if (Length < expected) {
    State = UnitState::Collecting;
  } else if (Length == expected) {
    State = UnitState::Complete;
  } else {
    return false;
  }
  return true;
}

bool CSubpictureUnit::ReceivePayload(std::span<const uint8_t> payload) {
  std::lock_guard guard(lock);
  if (!Append(payload)) {
    Clear();
    return false;
  }
  if (State < UnitState::Complete) return false;
  ParseHeader();
  return State == UnitState::Parsed;
}

void CSubpictureUnit::ParseHeader() {
  DcsqTableOffset = Be16(2);
  CurrentDcsq = DcsqTableOffset;
  // A unit whose first control sequence lies outside it cannot be shown.
  if (DcsqTableOffset + 4 > Length) {
    Clear();
    return;
  }
  NextTime = Pts + DelayTo100ns(Be16(CurrentDcsq));
  State = UnitState::Parsed;
}

void CSubpictureUnit::AdvanceTo(int64_t t) {
  std::lock_guard guard(lock);
  while ((State == UnitState::Parsed || State == UnitState::Active) && NextTime <= t) {
    State = UnitState::Active;
    const uint32_t cur = CurrentDcsq;
    const uint32_t next = Be16(cur + 2);
    // A sequence is the last when it points at itself, backwards (which
    // would loop forever) or at a sequence that does not fit in the unit.
    const bool last = next <= cur || next + 4 > Length;
    uint32_t end = Length;
    if (last) {
      CurrentDcsq = Length;
    } else {
      end = next;
      CurrentDcsq = next;
      NextTime = Pts + DelayTo100ns(Be16(next));
    }
    if (ExecuteCommands(cur + 4, end)) DecodePixelData();
    if (AreaWidth > kMaxAreaWidth) {
      Clear();
      return;
    }
    if (last) State = UnitState::Finished;
  }
}

bool CSubpictureUnit::ExecuteCommands(uint32_t begin, uint32_t end) {
  bool pixelsChanged = false;
  const auto nibble = [](int n) { return static_cast<uint8_t>(n); };
  for (uint32_t pos = begin; pos < end;) {
    const uint8_t command = Data[pos];
    if (command == kEndOfCommands) break;
    const uint32_t length = CommandLength(command);
    if (pos + length > end) break;  // a command cut off by the sequence's end
    const uint8_t* b = &Data[pos];
    switch (command) {
      case kForcedStart:
        DisplayOn = true;
        ForcedDisplay = true;
        break;
      case kStartDisplay: DisplayOn = true; break;
      case kStopDisplay:
        DisplayOn = false;
        ForcedDisplay = false;
        break;
      case kSetColour: SetColours(b[1], b[2]); break;
      case kSetContrast:
        SplitNibbles(b[1], Contrasts, kEmphasis2, kEmphasis1, nibble);
        SplitNibbles(b[2], Contrasts, kPattern, kBackground, nibble);
        break;
      case kSetArea: {
        const int32_t endX = (b[2] & 15) << 8 | b[3];
        const int32_t endY = (b[5] & 15) << 8 | b[6];
        AreaX = b[1] << 4 | b[2] >> 4;
        AreaY = b[4] << 4 | b[5] >> 4;
        AreaWidth = endX - AreaX + 1;
        AreaHeight = endY - AreaY + 1;
        pixelsChanged = true;
        break;
      }
      case kSetPixelAddresses:
        TopOffset = static_cast<uint16_t>(b[1] << 8 | b[2]);
        BottomOffset = static_cast<uint16_t>(b[3] << 8 | b[4]);
        pixelsChanged = true;
        break;
      default: break;
    }
    pos += length;
  }
  return pixelsChanged;
}

void CSubpictureUnit::SetColours(uint8_t b1, uint8_t b2) {
  if (b1 == 0 && b2 == 0) {
    Colours = kGreyScale;
    return;
  }
  const auto entry = [this](int index) { return Palette[static_cast<size_t>(index)]; };
  SplitNibbles(b1, Colours, kEmphasis2, kEmphasis1, entry);
  SplitNibbles(b2, Colours, kPattern, kBackground, entry);
}

void CSubpictureUnit::DecodePixelData() {
  // An area wider than the picture discards the unit right after; its
  // pixels are not worth decoding.
  if (AreaWidth > kMaxAreaWidth) {
    RunCount = 0;
    return;
  }
  const PixelDataLayout layout{TopOffset, BottomOffset, DcsqTableOffset, AreaWidth, AreaHeight};
  RunCount = DecodeRuns(std::span<const uint8_t>(Data).first(Length), layout, Runs);
}

bool CSubpictureUnit::SetHighlight(const HighlightRecord& record) {
  std::lock_guard guard(lock);
  Hli = record;
  if (record.HLISS == 0 && record.reserved == 0) return false;
  const auto entry = [this](int index) { return Palette[static_cast<size_t>(index)]; };
  const auto nibble = [](int n) { return static_cast<uint8_t>(n); };
  SplitNibbles(record.ColCon[0], HighlightColours, kEmphasis2, kEmphasis1, entry);
  SplitNibbles(record.ColCon[1], HighlightColours, kPattern, kBackground, entry);
  SplitNibbles(record.ColCon[2], HighlightContrasts, kEmphasis2, kEmphasis1, nibble);
  SplitNibbles(record.ColCon[3], HighlightContrasts, kPattern, kBackground, nibble);
  return true;
}

}  // namespace kovalmo
