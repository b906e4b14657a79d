// What the DVD source element reads: 2048-byte blocks in disc order with the
// navigation events between them. The navigator implements it over
// libdvdnav; tests script it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace solvanta::dvd {

inline constexpr std::size_t kDvdBlockSize = 2048;
using DvdBlock = std::array<uint8_t, kDvdBlockSize>;

struct PackEvent {
  enum class Kind {
    Block,              // `block` holds a pack to route
    NavPacket,          // `block` holds the VOBU's navigation pack (PCI and DSI)
    CellChange,         // a new cell starts (seamless unless a HopChannel came first)
    DomainChange,       // reading went on in another domain or title set: what was
                        // read before cannot be jumped back to
    SpuClutChange,      // `clut` holds the program chain's 16 colours
    Highlight,          // `button` (1-based, 0 = none) is selected or, with `activated`, pressed
    AudioStreamChange,  // `stream`: the physical audio stream to play, -1 = none
    SpuStreamChange,    // `stream`: the physical subpicture stream to decode, -1 = none;
                        // `shown`: its ordinary subpictures are drawn (forced ones and
                        // button highlights always are)
    Still,              // the picture holds for `seconds` (255 = until the user acts)
    Wait,               // the navigator waits until what was read is presented
    HopChannel,         // a jump the user asked for: what was read before is dropped
    Stop,               // the end of the program
    Error,              // `text` says what failed; nothing more can be read
    Nothing,            // nothing for the source (the navigator's own business)
  };
  Kind kind = Kind::Block;
  DvdBlock block{};
  std::array<uint32_t, 16> clut{};  // 0x00YYCrCb each, as stored in the program chain
  int button = 0;
  bool activated = false;
  int stream = -1;
  bool shown = false;
  int seconds = 0;
  std::string text;
};

class PackReader {
 public:
  virtual ~PackReader() = default;
  // Fills `event` with the next block or event; called on the element's task only.
  virtual void Next(PackEvent& event) = 0;
  // Ends the current still (its time is over or the user acted).
  virtual void StillSkip() = 0;
  // Lets the navigator go on after a Wait.
  virtual void WaitSkip() = 0;
  // The next block comes from the start of the disc again.
  virtual void Restart() = 0;
  // Scanning: reading goes on at the VOBU `relativeSectors` from the last
  // navigation pack (an entry of its VOBU search table). False when the
  // jump cannot be made; reading then simply goes on.
  virtual bool JumpToVobu(int32_t relativeSectors) = 0;
};

}  // namespace solvanta::dvd
