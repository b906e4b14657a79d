#pragma once
// The widgets that draw pictures inside the video window. Moving pictures go
// to an OpenGL view that converts YUV to RGB in a fragment shader where a
// hardware OpenGL is at hand, and to a raster view (one conversion per
// picture, straight to the size shown) elsewhere; still images always use
// the raster view. Both keep the picture's aspect ratio with black bars.
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "player/playback/video/video_picture.h"

namespace solvanta {

class PictureView {
 public:
  virtual ~PictureView() = default;
  virtual QWidget* widget() = 0;
  virtual void SetPicture(std::shared_ptr<const VideoPicture> picture) = 0;
};

// Draws a converted picture, or a still image scaled to the whole widget.
class RasterPictureView : public QWidget, public PictureView {
 public:
  explicit RasterPictureView(QWidget* parent);
  QWidget* widget() override { return this; }
  void SetPicture(std::shared_ptr<const VideoPicture> picture) override;
  void SetImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool ConvertOntoDevice(QPainter& painter, const QRect& target);
  std::shared_ptr<const VideoPicture> picture_;
  QImage image_;
  // The last conversion, reused while neither picture nor size changed.
  PictureConverter converter_;
  QImage converted_;
  const VideoPicture* convertedFrom_ = nullptr;
};

enum class SurfaceKind { Raster, OpenGl };

// OpenGL when a hardware renderer is available, else raster; decided once.
SurfaceKind PreferredSurfaceKind();
// Tests pin the choice; std::nullopt returns to the automatic one.
void OverrideSurfaceKind(std::optional<SurfaceKind> kind);
// True for renderer strings of software rasterizers (llvmpipe, softpipe...).
bool IsSoftwareRenderer(const QString& renderer);

// A new view of the preferred kind as a child of `parent`.
std::unique_ptr<PictureView> CreatePictureView(QWidget* parent);

// Row-major 3x3 matrix and offset that turn normalised Y'CbCr samples into
// R'G'B': rgb[r] = sum over c of matrix[3 r + c] * (yuv[c] - offset[c]).
struct YuvToRgb {
  std::array<float, 9> matrix;
  std::array<float, 3> offset;
};
YuvToRgb YuvToRgbCoefficients(bool bt709, bool limitedRange);

}  // namespace solvanta
