/*
 * Passes each call on to the colour settings or to the conversion and BMP functions; the settings
 * are the only state kept between calls.
 */
#include "filter/yuy2_converter.h"

#include "filter/output/convert.h"
#include "filter/output/snapshot_bmp.h"

namespace kovalmo {

void Yuy2Converter::SetColourControls(const ColourControls& controls) { settings_.SetColourControls(controls); }

ColourControls Yuy2Converter::GetColourControls() const { return settings_.Controls(); }

void Yuy2Converter::Convert(const OutputBuffer& out, const DecodedPicture& picture) {
  // The adjustment is fetched again for each picture, not kept from an earlier call.
  ConvertPicture({out.data, out.size}, OutputGeometry{out.outputWidth, out.outputHeight}, picture,
                 settings_.Adjust());
}

// Doesn't use settings_, so `out` must already hold a picture that Convert has written, colour
// controls included.
bool Yuy2Converter::WriteSnapshot(const std::string& path, const OutputBuffer& out, int width,
                                  int height) {
  return WriteSnapshotBmp(path, {out.data, out.size},
                          OutputGeometry{out.outputWidth, out.outputHeight}, width, height);
}

}  // namespace kovalmo
