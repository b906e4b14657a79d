#pragma once
// One decoded picture as the pipeline delivered it: a reference to its
// GStreamer buffer (no copy of the pixels), its format and sizes. Pictures
// are shared between the streaming thread and the UI thread read-only.
#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstSample GstSample;
typedef struct _GstVideoInfo GstVideoInfo;
typedef struct _GstVideoConverter GstVideoConverter;

namespace solvanta {

enum class PixelFormat { YUY2, I420 };

class VideoPicture {
 public:
  // Takes a reference on `sample`; nothing when its caps are not raw YUY2 or
  // I420 video with a sane size.
  static std::shared_ptr<const VideoPicture> FromSample(GstSample* sample);
  ~VideoPicture();
  VideoPicture(const VideoPicture&) = delete;
  VideoPicture& operator=(const VideoPicture&) = delete;

  PixelFormat format() const { return format_; }
  QSize decodedSize() const { return decoded_; }
  // With the pixel aspect ratio applied.
  QSize displaySize() const { return display_; }
  // BT.709 colours (high definition) rather than BT.601.
  bool bt709() const { return bt709_; }
  // Luma 16..235 rather than 0..255.
  bool limitedRange() const { return limitedRange_; }

  // The planes, readable while the Planes object lives.
  class Planes {
   public:
    explicit Planes(const VideoPicture& picture);
    ~Planes();
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    bool ok() const { return ok_; }
    const std::uint8_t* data(int plane) const;
    int stride(int plane) const;

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
  };

  // The picture converted to 32-bit RGB at `size`; null on failure.
  QImage ToImage(QSize size) const;

 private:
  friend class PictureConverter;
  VideoPicture() = default;
  GstBuffer* buffer_ = nullptr;
  GstVideoInfo* info_ = nullptr;
  PixelFormat format_ = PixelFormat::YUY2;
  QSize decoded_;
  QSize display_;
  bool bt709_ = false;
  bool limitedRange_ = true;
};

// Converts pictures to 32-bit RGB images, scaled on the way, keeping its
// conversion tables while the input format and output size stay the same.
class PictureConverter {
 public:
  PictureConverter() = default;
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  QImage Convert(const VideoPicture& picture, QSize size);
  // The same into `image`, whose pixel buffer is reused when it already has
  // that size (no fresh allocation, and no page faults, per picture).
  bool ConvertInto(const VideoPicture& picture, QSize size, QImage& image);

 private:
  void Reset();
  bool ConvertNearSize(const VideoPicture& picture, QSize size, QImage& image);
  GstVideoConverter* converter_ = nullptr;
  GstVideoInfo* in_ = nullptr;
  GstVideoInfo* out_ = nullptr;
  std::vector<std::uint32_t> row_;
  std::vector<std::uint8_t> interleaved_;
  std::vector<int> columns_;
};

}  // namespace solvanta
