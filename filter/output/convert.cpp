/*
 * Converts a planar 4:2:0 picture to YUY2 by clipping it to the output, then walking it in pairs
 * of rows that share one chroma row. The progressive path converts both rows of a pair directly;
 * the deinterlaced path sends the even row through the combing kernel first, except in the first
 * pair. Row addressing lives in a small borrowed view, and the pixel work is done by the kernel
 * table passed in. The returned result reports the clipped area, or zeros when nothing was
 * converted.
 */
#include "filter/output/convert.h"

#include <algorithm>

namespace kovalmo {

namespace {

// Rows r with r * stride + columns * 2 <= size: the rows the buffer holds whole.
int RowsThatFit(size_t size, size_t stride, int columns) {
  const size_t rowBytes = static_cast<size_t>(columns) * 2;
  // The size check also keeps the unsigned subtraction below from wrapping.
  if (columns <= 0 || stride == 0 || size < rowBytes) return 0;
  // The last row needs just its own pixels, not a full stride: with stride 1440, 360 columns and
  // 2160 bytes, (2160 - 720) / 1440 + 1 gives 2 rows.
  const size_t rows = (size - rowBytes) / stride + 1;
  return static_cast<int>(std::min<size_t>(rows, static_cast<size_t>(INT32_MAX)));
}

// Source rows and output addressing of one picture and buffer.
struct Frame {
  const DecodedPicture& picture;
  uint8_t* out;
  size_t stride;

  const uint8_t* Luma(int row) const {
    // Planes are read as packed, with the picture width as luma stride and half of it as chroma
    // stride.
    return picture.planes[0] + static_cast<size_t>(row) * static_cast<size_t>(picture.width);
  }
  const uint8_t* Chroma(int plane, int row) const {
    return picture.planes[plane] +
           static_cast<size_t>(row) * static_cast<size_t>(picture.width / 2);
  }
  uint8_t* Output(int row) const { return out + static_cast<size_t>(row) * stride; }
};

bool HasPlanes(const DecodedPicture& picture) {
  return picture.planes[0] != nullptr && picture.planes[1] != nullptr &&
         picture.planes[2] != nullptr && picture.width > 0 && picture.height > 0;
}

// Without adjustment the row goes in groups of 16 pixels, with it in groups
// of 8; the group size decides which trailing columns stay unwritten.
void ConvertRow(const Frame& f, int lumaRow, int chromaRow, int outRow, int columns,
                const ColourAdjust& adjust, const RowKernels& kernels) {
  const uint8_t* y = f.Luma(lumaRow);
  const uint8_t* cb = f.Chroma(1, chromaRow);
  const uint8_t* cr = f.Chroma(2, chromaRow);
  if (adjust.AdjustEnabled) {
    kernels.adjust(y, cb, cr, f.Output(outRow), columns / 8, adjust);
  } else {
    // Rounds down to an even number of groups: 24 columns give 2 groups here, but 3 in the
    // adjusted branch.
    kernels.interleave(y, cb, cr, f.Output(outRow), (columns / 16) * 2);
  }
}

}  // namespace

ConversionPath ChooseConversionPath(const DecodedPicture& picture) {
  // Checked first, so one field-DCT count above zero overrides the progressive flag.
  if (picture.fieldDctCount != 0) return ConversionPath::kDeinterlaced;
  return picture.progressiveFrame ? ConversionPath::kProgressive : ConversionPath::kDeinterlaced;
}

ConversionResult ConvertPicture(std::span<uint8_t> outputBuffer, const OutputGeometry& geometry,
                                const DecodedPicture& picture, const ColourAdjust& adjust,
                                const RowKernels& kernels) {
  return ChooseConversionPath(picture) == ConversionPath::kProgressive
             ? ConvertProgressive(outputBuffer, geometry, picture, adjust, kernels)
             : ConvertDeinterlaced(outputBuffer, geometry, picture, adjust, kernels);
}

ConversionResult ConvertProgressive(std::span<uint8_t> outputBuffer, const OutputGeometry& geometry,
                                    const DecodedPicture& picture, const ColourAdjust& adjust,
                                    const RowKernels& kernels) {
  ConversionResult result{ConversionPath::kProgressive, 0, 0};
  if (!HasPlanes(picture) || geometry.OutputWidth <= 0 || geometry.OutputHeight <= 0) {
    return result;
  }
  const size_t stride = geometry.RowStride();
  const int columns = std::min(picture.width, geometry.OutputWidth);
  const int rows = std::min(
      {picture.height, geometry.OutputHeight, RowsThatFit(outputBuffer.size(), stride, columns)});
  // An odd last row is dropped, since rows are converted in pairs: 5 usable rows give 2 pairs and
  // a result of 4 rows.
  const int pairs = rows / 2;
  if (pairs == 0) return result;

  const Frame f{picture, outputBuffer.data(), stride};
  for (int k = 0; k < pairs; ++k) {
    ConvertRow(f, 2 * k, k, 2 * k, columns, adjust, kernels);
    ConvertRow(f, 2 * k + 1, k, 2 * k + 1, columns, adjust, kernels);
  }
  result.columns = columns;
  result.rows = pairs * 2;
  return result;
}

ConversionResult ConvertDeinterlaced(std::span<uint8_t> outputBuffer,
                                     const OutputGeometry& geometry, const DecodedPicture& picture,
                                     const ColourAdjust& adjust, const RowKernels& kernels) {
  ConversionResult result{ConversionPath::kDeinterlaced, 0, 0};
  if (!HasPlanes(picture) || geometry.OutputWidth <= 0) return result;
  // Wider pictures are cut to the row so that rows never run into each other.
  const size_t stride = geometry.RowStride();
  const int columns = std::min(picture.width, geometry.OutputWidth);
  // OutputHeight is left out on purpose of the limit; the buffer size alone bounds the rows.
  const int rows = std::min(picture.height, RowsThatFit(outputBuffer.size(), stride, columns));
  const int pairs = rows / 2;
  if (pairs == 0) return result;

  const Frame f{picture, outputBuffer.data(), stride};
  // Row 0 has no row above it to compare with, so the first pair skips the combing filter.
  ConvertRow(f, 0, 0, 0, columns, adjust, kernels);
  ConvertRow(f, 1, 0, 1, columns, adjust, kernels);
  // A null pointer tells the comb kernel to interleave without adjustment.
  const ColourAdjust* adjustment = adjust.AdjustEnabled ? &adjust : nullptr;
  for (int k = 1; k < pairs; ++k) {
    // Row 2k + 1 exists because pairs * 2 does not exceed the picture height. The neighbours come
    // from the source planes, not from converted output.
    kernels.comb(f.Luma(2 * k - 1), f.Luma(2 * k), f.Luma(2 * k + 1), f.Chroma(1, k),
                 f.Chroma(2, k), f.Output(2 * k), columns / 8, adjustment);
    ConvertRow(f, 2 * k + 1, k, 2 * k + 1, columns, adjust, kernels);
  }
  result.columns = columns;
  result.rows = pairs * 2;
  return result;
}

}  // namespace kovalmo
