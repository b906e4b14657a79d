// What the "SubPicture In" pin does with its samples and its DVD subpicture
// property set, and the overlay entry the video output calls: the two
// subpicture units behind the media framework's types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "filter/framework/guid.h"
#include "filter/framework/result.h"
#include "filter/framework/sample.h"
#include "filter/subpicture/overlay.h"
#include "filter/subpicture/subpicture_double_buffer.h"

namespace kovalmo {

class SubpictureInput {
 public:
  // `redraw` re-delivers the latest picture (throttled) after a highlight.
  explicit SubpictureInput(SubpictureDoubleBuffer::RedrawRequest redraw = {}) : units_(std::move(redraw)) {}

  // One sample: a 2048-byte DVD pack joins its unit. A sample of another
  // size only updates the remembered time stamp; the result of reading the
  // sample's times is returned for it.
  fw::HRESULT Receive(fw::MediaSample& sample);

  // AM_KSPROPSETID_DvdSubPic: palette and highlight S_OK, compositing and
  // anything else S_FALSE. Get answers S_FALSE with no data; QuerySupported
  // S_OK without writing support flags.
  fw::HRESULT Set(const fw::Guid& set, uint32_t id, std::span<const uint8_t> data);
  fw::HRESULT Get(const fw::Guid&, uint32_t, std::span<uint8_t>) const { return fw::S_FALSE; }
  fw::HRESULT QuerySupported(const fw::Guid&, uint32_t) const { return fw::S_OK; }

  // Flush, activation and the video input's flush.
  void ClearUnits() { units_.ClearAll(); }

  // Draws the units over a converted picture of `stride` × `rows` YUY2
  // pixels in `buffer` for picture time `t`.
  void Draw(std::span<uint8_t> buffer, int stride, int rows, int64_t t) {
    DrawSubpictures(units_, {buffer, stride, rows}, t);
  }

  SubpictureDoubleBuffer& Units() { return units_; }

 private:
  SubpictureDoubleBuffer units_;
};

}  // namespace kovalmo
