#include "filter/yuy2_converter.h"

#include "filter/output/convert.h"
#include "filter/output/snapshot_bmp.h"

namespace kovalmo {

void Yuy2Converter::SetColourControls(const ColourValues& values) {
  settings_.SetColourControls(values.brightness, values.contrast, values.cbShift, values.crShift);
}

ColourValues Yuy2Converter::GetColourControls() const {
  const ColourControls controls = settings_.Controls();
  return {controls.Brightness, controls.Contrast, controls.CbShift, controls.CrShift};
}

void Yuy2Converter::Convert(const OutputBuffer& out, const DecodedPicture& picture) {
  ConvertPicture({out.data, out.size}, OutputGeometry{out.outputWidth, out.outputHeight}, picture,
                 settings_.Adjust());
}

bool Yuy2Converter::WriteSnapshot(const std::string& path, const OutputBuffer& out, int width,
                                  int height) {
  return WriteSnapshotBmp(path, {out.data, out.size},
                          OutputGeometry{out.outputWidth, out.outputHeight}, width, height);
}

}  // namespace kovalmo
