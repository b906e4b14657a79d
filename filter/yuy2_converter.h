// The picture conversion of the output pin: YUY2 with the colour controls,
// and BMP snapshots of a converted picture.
#pragma once

#include "filter/output/colour_adjust.h"
#include "filter/picture_decoder.h"

namespace kovalmo {

class Yuy2Converter : public PictureConverter {
 public:
  void SetColourControls(const ColourControls& controls) override;
  ColourControls GetColourControls() const override;
  void Convert(const OutputBuffer& out, const DecodedPicture& picture) override;
  bool WriteSnapshot(const std::string& path, const OutputBuffer& out, int width,
                     int height) override;

 private:
  ColourSettings settings_;
};

}  // namespace kovalmo
