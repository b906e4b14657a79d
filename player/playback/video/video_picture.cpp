#include "player/playback/video/video_picture.h"

#include <algorithm>
#include <cstdlib>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "player/playback/video/video_geometry.h"
#include "player/playback/video/yuv_rows.h"

namespace solvanta {
namespace {

// Largest picture the window accepts; anything bigger is a broken caps field.
constexpr int kMaxDimension = 8192;

// 0xffRRGGBB words: the converter fills the alpha byte with its opaque
// default, where an x byte would be left as it comes.
constexpr GstVideoFormat kImageFormat =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? GST_VIDEO_FORMAT_BGRA : GST_VIDEO_FORMAT_ARGB;

// Within 2 % of the picture's own size in both directions.
bool NearlyTheSameSize(QSize shown, QSize decoded) {
  return std::abs(shown.width() - decoded.width()) * 50 <= decoded.width() &&
         std::abs(shown.height() - decoded.height()) * 50 <= decoded.height();
}

// The source row or column under the centre of shown one `i`.
int NearestSource(int i, int shown, int source) {
  return std::min((2 * i + 1) * source / (2 * shown), source - 1);
}

}  // namespace

std::shared_ptr<const VideoPicture> VideoPicture::FromSample(GstSample* sample) {
  if (!sample) return nullptr;
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!caps || !buffer) return nullptr;
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, caps)) return nullptr;
  PixelFormat format;
  switch (GST_VIDEO_INFO_FORMAT(&info)) {
    case GST_VIDEO_FORMAT_YUY2: format = PixelFormat::YUY2; break;
    case GST_VIDEO_FORMAT_I420: format = PixelFormat::I420; break;
    default: return nullptr;
  }
  const int width = GST_VIDEO_INFO_WIDTH(&info);
  const int height = GST_VIDEO_INFO_HEIGHT(&info);
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return nullptr;
  // A buffer shorter than its caps promise is never read.
  if (!gst_buffer_get_video_meta(buffer) && gst_buffer_get_size(buffer) < GST_VIDEO_INFO_SIZE(&info))
    return nullptr;

  std::shared_ptr<VideoPicture> picture(new VideoPicture());
  // The buffer, not the sample: the app sink reuses its sample for the next
  // pictures and cannot set new caps on it while a picture holds it.
  picture->buffer_ = gst_buffer_ref(buffer);
  picture->info_ = gst_video_info_copy(&info);
  picture->format_ = format;
  picture->decoded_ = QSize(width, height);
  picture->display_ = DisplaySize(picture->decoded_, GST_VIDEO_INFO_PAR_N(&info),
                                  GST_VIDEO_INFO_PAR_D(&info));
  picture->bt709_ = info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709;
  picture->limitedRange_ = info.colorimetry.range != GST_VIDEO_COLOR_RANGE_0_255;
  return picture;
}

VideoPicture::~VideoPicture() {
  if (info_) gst_video_info_free(info_);
  if (buffer_) gst_buffer_unref(buffer_);
}

struct VideoPicture::Planes::Impl {
  GstVideoFrame frame;
};

VideoPicture::Planes::Planes(const VideoPicture& picture) : impl_(std::make_unique<Impl>()) {
  ok_ = gst_video_frame_map(&impl_->frame, picture.info_, picture.buffer_, GST_MAP_READ);
}

VideoPicture::Planes::~Planes() {
  if (ok_) gst_video_frame_unmap(&impl_->frame);
}

const std::uint8_t* VideoPicture::Planes::data(int plane) const {
  return static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&impl_->frame, plane));
}

int VideoPicture::Planes::stride(int plane) const {
  return GST_VIDEO_FRAME_PLANE_STRIDE(&impl_->frame, plane);
}

QImage VideoPicture::ToImage(QSize size) const {
  PictureConverter converter;
  return converter.Convert(*this, size);
}

PictureConverter::~PictureConverter() { Reset(); }

void PictureConverter::Reset() {
  if (converter_) gst_video_converter_free(converter_);
  if (in_) gst_video_info_free(in_);
  if (out_) gst_video_info_free(out_);
  converter_ = nullptr;
  in_ = out_ = nullptr;
}

QImage PictureConverter::Convert(const VideoPicture& picture, QSize size) {
  QImage image;
  return ConvertInto(picture, size, image) ? image : QImage();
}

bool PictureConverter::ConvertInto(const VideoPicture& picture, QSize size, QImage& image) {
  if (size.isEmpty() || size.width() > kMaxDimension || size.height() > kMaxDimension) return false;
  if (image.size() != size || image.format() != QImage::Format_RGB32)
    image = QImage(size, QImage::Format_RGB32);
  if (image.isNull()) return false;
  if (NearlyTheSameSize(size, picture.decoded_)) return ConvertNearSize(picture, size, image);

  GstVideoInfo out;
  gst_video_info_set_format(&out, kImageFormat, static_cast<guint>(size.width()),
                            static_cast<guint>(size.height()));
  // The image's own row length, whatever alignment QImage chose.
  out.stride[0] = static_cast<gint>(image.bytesPerLine());
  out.size = static_cast<gsize>(image.sizeInBytes());
  // The converter takes rate and interlacing as they come.
  out.fps_n = GST_VIDEO_INFO_FPS_N(picture.info_);
  out.fps_d = GST_VIDEO_INFO_FPS_D(picture.info_);
  out.interlace_mode = GST_VIDEO_INFO_INTERLACE_MODE(picture.info_);

  const bool same = converter_ && gst_video_info_is_equal(in_, picture.info_) &&
                    gst_video_info_is_equal(out_, &out);
  if (!same) {
    Reset();
    GstStructure* config = gst_structure_new(
        "config", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD, GST_TYPE_VIDEO_RESAMPLER_METHOD,
        GST_VIDEO_RESAMPLER_METHOD_LINEAR, GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
        GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_NONE, nullptr);
    converter_ = gst_video_converter_new(picture.info_, &out, config);
    if (!converter_) return false;
    in_ = gst_video_info_copy(picture.info_);
    out_ = gst_video_info_copy(&out);
  }

  GstVideoFrame inFrame;
  if (!gst_video_frame_map(&inFrame, picture.info_, picture.buffer_, GST_MAP_READ)) return false;
  GstBuffer* outBuffer = gst_buffer_new_wrapped_full(
      GstMemoryFlags(0), image.bits(), static_cast<gsize>(image.sizeInBytes()), 0,
      static_cast<gsize>(image.sizeInBytes()), nullptr, nullptr);
  GstVideoFrame outFrame;
  const bool mapped = gst_video_frame_map(&outFrame, &out, outBuffer, GST_MAP_WRITE);
  if (mapped) {
    gst_video_converter_frame(converter_, &inFrame, &outFrame);
    gst_video_frame_unmap(&outFrame);
  }
  gst_buffer_unref(outBuffer);
  gst_video_frame_unmap(&inFrame);
  return mapped;
}

// Pictures shown at their own size, the usual case, or stretched by a pixel
// aspect of a few per cent skip the general converter: its unpack, matrix and
// pack stages cost several times more. Each row is converted once and a
// stretch repeats the nearest rows and columns, which at this ratio repeats
// one column in fifty or more. I420 rows are first interleaved into a YUY2
// row (each chroma sample serving the two rows and two columns it covers).
bool PictureConverter::ConvertNearSize(const VideoPicture& picture, QSize size, QImage& image) {
  VideoPicture::Planes planes(picture);
  if (!planes.ok()) return false;
  const YuvRowCoefficients coefficients = YuvRowCoefficientsFor(picture.bt709_, picture.limitedRange_);
  const int sourceWidth = picture.decoded_.width();
  const int sourceHeight = picture.decoded_.height();
  const bool sameWidth = size.width() == sourceWidth;
  if (!sameWidth) {
    row_.resize(static_cast<size_t>(sourceWidth));
    columns_.resize(static_cast<size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
      columns_[static_cast<size_t>(x)] = NearestSource(x, size.width(), sourceWidth);
  }
  const bool packed = picture.format_ == PixelFormat::YUY2;
  if (!packed) interleaved_.resize(static_cast<size_t>(2 * sourceWidth + 4));
  const auto sourceRow = [&](int y) -> const std::uint8_t* {
    const auto plane = [&](int i, int row) {
      return planes.data(i) + static_cast<std::ptrdiff_t>(row) * planes.stride(i);
    };
    if (packed) return plane(0, y);
    I420RowToYuy2(plane(0, y), plane(1, y / 2), plane(2, y / 2), interleaved_.data(), sourceWidth);
    return interleaved_.data();
  };
  int converted = -1;
  for (int y = 0; y < size.height(); ++y) {
    const int source = NearestSource(y, size.height(), sourceHeight);
    auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    if (sameWidth) {
      Yuy2RowToRgb32(sourceRow(source), out, sourceWidth, coefficients);
      continue;
    }
    if (source != converted) {
      Yuy2RowToRgb32(sourceRow(source), row_.data(), sourceWidth, coefficients);
      converted = source;
    }
    for (int x = 0; x < size.width(); ++x) out[x] = row_[static_cast<size_t>(columns_[static_cast<size_t>(x)])];
  }
  return true;
}

}  // namespace solvanta
