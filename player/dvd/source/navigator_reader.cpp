#include "player/dvd/source/navigator_reader.h"

namespace solvanta::dvd {

void NavigatorPackReader::Next(PackEvent& event) {
  using K = NavEvent::Kind;
  using P = PackEvent::Kind;
  // Events that are the engine's business only (it sees them through the
  // observer) are read past, but not without end: the source gets control
  // back now and then, so that it can stop even while the navigator reports
  // nothing else.
  for (int skipped = 0; skipped < kMostSkipped; ++skipped) {
    if (!navigator_.NextBlock(event.block.data(), nav_)) {
      event.kind = P::Error;
      event.text = navigator_.LastError();
      return;
    }
    if (observer_ && nav_.kind != K::Block) observer_(nav_);
    switch (nav_.kind) {
      case K::Block: event.kind = P::Block; return;
      case K::NavPacket: event.kind = P::NavPacket; return;
      case K::CellChange: event.kind = P::CellChange; return;
      case K::SpuClutChange:
        event.kind = P::SpuClutChange;
        event.clut = nav_.palette;
        return;
      case K::Highlight:
        event.kind = P::Highlight;
        event.button = nav_.highlight.display ? nav_.highlight.button : 0;
        event.activated = false;
        return;
      case K::AudioStreamChange:
        event.kind = P::AudioStreamChange;
        event.stream = nav_.audio.physical < 0 ? -1 : (nav_.audio.physical & 7);
        return;
      case K::SpuStreamChange: {
        // Bit 7 of the physical stream: only forced subpictures are shown.
        const int physical = nav_.spu.physicalWide;
        event.kind = P::SpuStreamChange;
        event.stream = physical < 0 ? -1 : (physical & 0x1F);
        event.shown = physical >= 0 && (physical & 0x80) == 0;
        return;
      }
      case K::StillFrame:
        event.kind = P::Still;
        event.seconds = nav_.still.seconds;
        return;
      case K::Wait: event.kind = P::Wait; return;
      case K::HopChannel: event.kind = P::HopChannel; return;
      case K::Stop: event.kind = P::Stop; return;
      case K::VtsChange: event.kind = P::DomainChange; return;
      case K::Nop:
      case K::NoFirstPlay: break;
    }
  }
  event.kind = P::Nothing;
}

}  // namespace solvanta::dvd
