// Conversion of a decoded 4:2:0 picture into a YUY2 output buffer, with the
// optional colour adjustment and, for interlaced material, a combing filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/picture.h"
#include "filter/output/colour_adjust.h"
#include "filter/output/row_kernels.h"

namespace kovalmo {

// Geometry of the output buffer; a row holds OutputWidth pixels, 2 bytes each.
struct OutputGeometry {
  int32_t OutputWidth = 720;
  int32_t OutputHeight = 480;

  size_t RowStride() const { return OutputWidth > 0 ? static_cast<size_t>(OutputWidth) * 2 : 0; }
};

enum class ConversionPath { kProgressive, kDeinterlaced };

// What a conversion covered: rows 0..rows-1, columns 0..columns-1 (columns
// past the last whole group of 8 or 16 pixels are left as they were).
struct ConversionResult {
  ConversionPath path = ConversionPath::kProgressive;
  int columns = 0;
  int rows = 0;
};

// Field DCT anywhere in the picture, or a frame not flagged progressive,
// means interlaced content.
ConversionPath ChooseConversionPath(const DecodedPicture& picture);

// Converts with the path ChooseConversionPath picks. Nothing is ever written
// outside `outputBuffer`: rows that would not fit in it are not converted.
ConversionResult ConvertPicture(std::span<uint8_t> outputBuffer, const OutputGeometry& geometry,
                                const DecodedPicture& picture, const ColourAdjust& adjust,
                                const RowKernels& kernels = DefaultRowKernels());

// Converts min(width, OutputWidth) columns and min(height, OutputHeight) rows,
// each chroma row serving two output rows.
ConversionResult ConvertProgressive(std::span<uint8_t> outputBuffer, const OutputGeometry& geometry,
                                    const DecodedPicture& picture, const ColourAdjust& adjust,
                                    const RowKernels& kernels = DefaultRowKernels());

// Converts all rows of the picture that fit in the buffer, whatever
// OutputHeight says, and min(width, OutputWidth) columns; even rows from 2 on
// go through the combing filter.
ConversionResult ConvertDeinterlaced(std::span<uint8_t> outputBuffer,
                                     const OutputGeometry& geometry, const DecodedPicture& picture,
                                     const ColourAdjust& adjust,
                                     const RowKernels& kernels = DefaultRowKernels());

}  // namespace kovalmo
