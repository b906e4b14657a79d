/*
 * Shows pictures in a widget, either converted to RGB on the CPU and painted with QPainter, or
 * uploaded as YUV textures that a shader converts. CreatePictureView chooses between the two
 * through PreferredSurfaceKind, which probes OpenGL once and turns software renderers down. In
 * both views SetPicture only stores the picture and asks for a repaint; the conversion or upload
 * waits for the paint, so a picture replaced before then costs neither. Both views place the
 * picture with FitInside and fill the bars around it with black.
 */
#include "player/playback/video/picture_views.h"

#include <QDir>
#include <QFileInfo>
#include <QGenericMatrix>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <vector>

#include "player/playback/video/video_geometry.h"

namespace solvanta {

// ---------------------------------------------------------------- raster --

RasterPictureView::RasterPictureView(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the widget before paintEvent, which therefore has to fill the bars itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Mouse events go to the parent widget, as if this view were not there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RasterPictureView::SetPicture(std::shared_ptr<const VideoPicture> picture) {
  picture_ = std::move(picture);
  update();
}

// A non-null image takes precedence over pictures in paintEvent, so a null image has to be set
// before pictures show again. The converted copy is dropped along with the picture it came from.
void RasterPictureView::SetImage(const QImage& image) {
  image_ = image;
  picture_.reset();
  converted_ = QImage();
  convertedFrom_ = nullptr;
  update();
}

void RasterPictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!image_.isNull()) {
    // A still image fills the view, which the window sizes to the picture.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, size() != image_.size());
    painter.drawImage(rect(), image_);
    return;
  }
  // Without a picture the target is empty, so the loop below blackens the whole exposed area.
  const QRect target = picture_ ? FitInside(size(), picture_->displaySize()) : QRect();
  // Only the bars: the picture covers the rest.
  for (const QRect& bar : QRegion(event->rect()).subtracted(target)) painter.fillRect(bar, Qt::black);
  if (target.isEmpty()) return;
  // The direct way leaves converted_ untouched; the code below is for devices or clips it turns
  // down.
  if (ConvertOntoDevice(painter, target)) return;
  // Converted straight to the device pixels shown, so the painter only copies.
  const qreal ratio = devicePixelRatioF();
  // With a ratio of 1.5, a target of 800 x 600 is converted at 1200 x 900.
  const QSize pixels(qRound(target.width() * ratio), qRound(target.height() * ratio));
  if (convertedFrom_ != picture_.get() || converted_.size() != pixels) {
    if (!converter_.ConvertInto(*picture_, pixels, converted_)) return;
    // Tells the painter that the image is in device pixels, so 1200 x 900 at 1.5 covers 800 x 600
    // again instead of being drawn too large.
    converted_.setDevicePixelRatio(ratio);
    convertedFrom_ = picture_.get();
  }
  painter.drawImage(target.topLeft(), converted_);
}

// Where the painter draws into an image of 32-bit pixels (the window's
// backing store on raster platforms) and may paint all of `target`, the
// picture is converted right into it: no picture-sized copy per frame.
bool RasterPictureView::ConvertOntoDevice(QPainter& painter, const QRect& target) {
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  // Opaque 0xffRRGGBB words are right for both.
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  // Above a ratio of 1 the target's logical size is not its size in pixels; paintEvent handles
  // that case.
  if (image->devicePixelRatio() != 1.0) return false;
  // A plain offset keeps the size and the row order, which writing straight into the rows relies
  // on. Scaling or rotation needs the painter.
  if (painter.deviceTransform().type() > QTransform::TxTranslate) return false;
  const QRect onDevice = painter.deviceTransform().mapRect(target);
  // The pixels are written without the painter's clipping, so a target reaching past the image
  // would write outside its memory.
  if (!image->rect().contains(onDevice)) return false;
  // The system clip is in device coordinates, hence the comparison with onDevice. If it leaves out
  // part of the target, as in a partial repaint, a direct write would overwrite pixels outside it.
  // An empty clip means there is no limit.
  const QRegion clip = engine->systemClip();
  if (!clip.isEmpty() && !QRegion(onDevice).subtracted(clip).isEmpty()) return false;
  // The painter's own clip is in logical coordinates, so it is compared with target and not with
  // onDevice.
  if (painter.hasClipping() && !QRegion(target).subtracted(painter.clipRegion()).isEmpty()) return false;
  // An image header over the target's pixels of the device.
  QImage pixels(image->scanLine(onDevice.y()) + static_cast<std::ptrdiff_t>(onDevice.x()) * 4,
                onDevice.width(), onDevice.height(), image->bytesPerLine(), QImage::Format_RGB32);
  // The header owns no memory and has the device's bytesPerLine, so each step to the next row
  // skips the device pixels beside the target.
  return converter_.ConvertInto(*picture_, onDevice.size(), pixels);
}

// ------------------------------------------------------ surface choice --

namespace {

std::optional<SurfaceKind>& Override() {
  static std::optional<SurfaceKind> kind;
  return kind;
}

// Hardware OpenGL on Linux goes through a DRM render node or the NVIDIA
// driver's devices; without either, creating a context only loads a
// software rasterizer (tens of megabytes of libraries) to find that out.
bool MayHaveHardwareOpenGl() {
#ifdef Q_OS_LINUX
  const QDir dri(QStringLiteral("/dev/dri"));
  // Device nodes are not regular files; entryList leaves them out unless QDir::System is given.
  return !dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty() ||
         QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
#else
  return true;
#endif
}

// Every failure on the way means Raster, so OpenGL is chosen only after a context was made current
// and named a renderer that is not known as software.
SurfaceKind ProbeSurfaceKind() {
  if (!MayHaveHardwareOpenGl()) return SurfaceKind::Raster;
  QOpenGLContext context;
  if (!context.create()) return SurfaceKind::Raster;
  QOffscreenSurface surface;
  // The surface takes the format the context really got, because makeCurrent needs the two to be
  // compatible.
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return SurfaceKind::Raster;
  // glGetString needs a current context, so the name is copied into a QString before doneCurrent.
  const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  const QString name = renderer ? QString::fromLatin1(renderer) : QString();
  context.doneCurrent();
  return name.isEmpty() || IsSoftwareRenderer(name) ? SurfaceKind::Raster : SurfaceKind::OpenGl;
}

}  // namespace

// Matches any part of the name, ignoring case, because drivers add details around it: "llvmpipe
// (LLVM)" counts as software.
bool IsSoftwareRenderer(const QString& renderer) {
  static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                          "swiftshader", "lavapipe"};
  for (const char* name : kSoftware)
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  return false;
}

// An empty optional returns the choice to the probe. Views that already exist keep their kind.
void OverrideSurfaceKind(std::optional<SurfaceKind> kind) { Override() = kind; }

SurfaceKind PreferredSurfaceKind() {
  // Checked on each call and ahead of the probe, so no OpenGL context is created while an override
  // is set.
  if (Override()) return *Override();
  // A software OpenGL costs more CPU than converting once per picture.
  static const SurfaceKind probed = ProbeSurfaceKind();
  return probed;
}

// Gives the row-major matrix and the offset for rgb = matrix * (yuv - offset), all scaled to 0..1.
// For BT.601 in limited range ys is 1.164 and cs 1.138, so red is 1.164 * Y + 1.138 * 2 * (1 -
// 0.299) * V, which makes 1.596 * V. Luma 235 gives (235 - 16) / 255 * 255 / 219 = 1, full white.
YuvToRgb YuvToRgbCoefficients(bool bt709, bool limitedRange) {
  const float kr = bt709 ? 0.2126f : 0.299f;
  const float kb = bt709 ? 0.0722f : 0.114f;
  // The three luma weights add up to 1, so grey input with neutral chroma gives equal red, green
  // and blue.
  const float kg = 1.0f - kr - kb;
  // Limited range: luma 16..235 and chroma 16..240 of 255 stretched to 0..1.
  const float ys = limitedRange ? 255.0f / 219.0f : 1.0f;
  const float cs = limitedRange ? 255.0f / 224.0f : 1.0f;
  YuvToRgb out{};
  out.matrix = {ys, 0.0f, cs * 2.0f * (1.0f - kr),
                ys, -cs * 2.0f * kb * (1.0f - kb) / kg, -cs * 2.0f * kr * (1.0f - kr) / kg,
                ys, cs * 2.0f * (1.0f - kb), 0.0f};
  out.offset = {limitedRange ? 16.0f / 255.0f : 0.0f, 128.0f / 255.0f, 128.0f / 255.0f};
  return out;
}

// ---------------------------------------------------------------- OpenGL --

namespace {

// Positions are already in clip space; the viewport set in paintGL places the picture, so no
// matrix is needed.
constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 texcoord;
varying vec2 v_tex;
void main() {
  v_tex = texcoord;
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

// YUY2 is uploaded twice from the same bytes: as two-channel texels (Y, C)
// at full width, whose first channel filters luma correctly, and as RGBA
// texels (Y0, U, Y1, V) at half width, whose second and fourth channels
// filter chroma.
constexpr const char* kYuy2Shader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_tex;
uniform sampler2D plane0;
uniform sampler2D plane1;
uniform mat3 yuvToRgb;
uniform vec3 offset;
void main() {
  vec4 c = texture2D(plane1, v_tex);
  vec3 yuv = vec3(texture2D(plane0, v_tex).r, c.g, c.a);
  gl_FragColor = vec4(yuvToRgb * (yuv - offset), 1.0);
}
)";

// The chroma planes are half the size of the luma plane, yet one v_tex serves all three because
// texture coordinates run from 0 to 1. Reading .r works for both GL_RED and luminance textures.
constexpr const char* kI420Shader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_tex;
uniform sampler2D plane0;
uniform sampler2D plane1;
uniform sampler2D plane2;
uniform mat3 yuvToRgb;
uniform vec3 offset;
void main() {
  vec3 yuv = vec3(texture2D(plane0, v_tex).r, texture2D(plane1, v_tex).r,
                  texture2D(plane2, v_tex).r);
  gl_FragColor = vec4(yuvToRgb * (yuv - offset), 1.0);
}
)";

#ifndef GL_RG
// Headers for OpenGL ES 2 lack these names, which are used only where the context supports them.
#define GL_RG 0x8227
#endif
#ifndef GL_RG8
#define GL_RG8 0x822B
#endif
#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

// The OpenGL view. initializeGL builds the programs, textures and quad once the context exists,
// and paintGL uploads the stored picture if it is new and draws it. If either program fails to
// build, both formats go through PaintConverted.
class GlPictureView : public QOpenGLWidget, public PictureView, protected QOpenGLFunctions {
 public:
  explicit GlPictureView(QWidget* parent) : QOpenGLWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  ~GlPictureView() override {
    // Without a context initializeGL never ran and there is nothing to free. Otherwise the context
    // must be current for the deletions to reach it.
    if (!context()) return;
    makeCurrent();
    if (textures_[0]) glDeleteTextures(3, textures_.data());
    vertices_.destroy();
    doneCurrent();
  }
  QWidget* widget() override { return this; }
  void SetPicture(std::shared_ptr<const VideoPicture> picture) override {
    picture_ = std::move(picture);
    // The upload needs the current context that paintGL has, so it is only marked as due here.
    uploaded_ = false;
    update();
  }

 protected:
  void initializeGL() override {
    initializeOpenGLFunctions();
    const QOpenGLContext* ctx = context();
    // Single- and two-channel textures: GL_RED/GL_RG from OpenGL (ES) 3.0 on,
    // luminance formats before that.
    modernFormats_ = ctx->format().majorVersion() >= 3;
    // Desktop OpenGL has GL_UNPACK_ROW_LENGTH in all versions, OpenGL ES only from 3.0 on.
    rowLength_ = !ctx->isOpenGLES() || ctx->format().majorVersion() >= 3;
    ok_ = Build(yuy2_, kYuy2Shader) && Build(i420_, kI420Shader);
    glGenTextures(3, textures_.data());
    for (GLuint texture : textures_) {
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Four strip corners as x, y, u, v. The first uploaded row is the picture's top and lies at v
    // = 0, so v = 0 goes with y = 1; otherwise the picture would be upside down.
    static const GLfloat kQuad[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
    vertices_.create();
    vertices_.bind();
    vertices_.allocate(kQuad, sizeof(kQuad));
    vertices_.release();
  }

  void paintGL() override {
    // glClear ignores the viewport, so the bars turn black although only the target is drawn
    // later.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!picture_) return;
    if (!ok_) {
      PaintConverted();
      return;
    }
    // A failed upload leaves the view black and is tried again at the next paint.
    if (!uploaded_) uploaded_ = Upload(*picture_);
    if (!uploaded_) return;
    // The viewport is in device pixels, while width() and height() are logical.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    const QRect target = FitInside(pixels, picture_->displaySize());
    if (target.isEmpty()) return;
    // GL counts rows from the bottom.
    glViewport(target.x(), pixels.height() - target.bottom() - 1, target.width(), target.height());

    QOpenGLShaderProgram& program = picture_->format() == PixelFormat::YUY2 ? yuy2_ : i420_;
    // Uniforms are set on the bound program, so this comes before the setUniformValue calls.
    program.bind();
    const int planes = picture_->format() == PixelFormat::YUY2 ? 2 : 3;
    for (int i = 0; i < planes; ++i) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, textures_[static_cast<size_t>(i)]);
      program.setUniformValue(("plane" + std::to_string(i)).c_str(), i);
    }
    const YuvToRgb coefficients = YuvToRgbCoefficients(picture_->bt709(), picture_->limitedRange());
    program.setUniformValue("yuvToRgb", QMatrix3x3(coefficients.matrix.data()));
    program.setUniformValue("offset", coefficients.offset[0], coefficients.offset[1],
                            coefficients.offset[2]);
    vertices_.bind();
    program.enableAttributeArray("position");
    program.enableAttributeArray("texcoord");
    // A vertex is four floats, 16 bytes: the position at byte 0 and the texture coordinates at
    // byte 8.
    program.setAttributeBuffer("position", GL_FLOAT, 0, 2, 4 * sizeof(GLfloat));
    program.setAttributeBuffer("texcoord", GL_FLOAT, 2 * sizeof(GLfloat), 2, 4 * sizeof(GLfloat));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.disableAttributeArray("position");
    program.disableAttributeArray("texcoord");
    vertices_.release();
    program.release();
    // The active unit is context state that outlasts this call, so it goes back to the default.
    glActiveTexture(GL_TEXTURE0);
  }

 private:
  // Shaders this OpenGL will not take: the picture is converted on the CPU
  // and painted like in the raster view.
  void PaintConverted() {
    const QRect target = FitInside(size(), picture_->displaySize());
    if (target.isEmpty()) return;
    if (convertedFrom_ != picture_.get() || converted_.size() != target.size()) {
      if (!converter_.ConvertInto(*picture_, target.size(), converted_)) return;
      convertedFrom_ = picture_.get();
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), converted_);
  }

  bool Build(QOpenGLShaderProgram& program, const char* fragment) {
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader)) return false;
    if (!program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment)) return false;
    // Attribute locations take effect only at linking, so they are bound first.
    program.bindAttributeLocation("position", 0);
    program.bindAttributeLocation("texcoord", 1);
    return program.link();
  }

  // Uploads one plane of `texelBytes` bytes per texel; rows of `stride`
  // bytes may be longer than the picture.
  void UploadPlane(GLuint texture, GLint internal, GLenum format, int texelBytes, int width,
                   int height, const std::uint8_t* pixels, int stride) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default alignment of 4 would misread tightly packed rows whose length is not a multiple
    // of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool packed = stride == width * texelBytes;
    if (packed || rowLength_) {
      // Row length counts texels, not bytes: a stride of 1472 with 2-byte texels gives 736. It is
      // set back to 0 afterwards because it would apply to later uploads in this context.
      if (!packed) glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / texelBytes);
      glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
      if (!packed) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      return;
    }
    // Without row length support the texture is allocated empty and then filled row by row, each
    // from its own stride offset.
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    for (int row = 0; row < height; ++row)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, 1, format, GL_UNSIGNED_BYTE,
                      pixels + static_cast<std::ptrdiff_t>(row) * stride);
  }

  bool Upload(const VideoPicture& picture) {
    // Has to outlive the UploadPlane calls, which read through its pointers; glTexImage2D has
    // copied the bytes by the time it returns.
    VideoPicture::Planes planes(picture);
    if (!planes.ok()) return false;
    const int w = picture.decodedSize().width();
    const int h = picture.decodedSize().height();
    const GLint one = modernFormats_ ? GL_R8 : GL_LUMINANCE;
    const GLenum oneFormat = modernFormats_ ? GL_RED : GL_LUMINANCE;
    const GLint two = modernFormats_ ? GL_RG8 : GL_LUMINANCE_ALPHA;
    const GLenum twoFormat = modernFormats_ ? GL_RG : GL_LUMINANCE_ALPHA;
    if (picture.format() == PixelFormat::YUY2) {
      UploadPlane(textures_[0], two, twoFormat, 2, w, h, planes.data(0), planes.stride(0));
      // One RGBA texel holds two pixels: a width of 720 gives 360 texels of 4 bytes, the same 1440
      // bytes as above. Rounding up keeps the last column of an odd width.
      UploadPlane(textures_[1], GL_RGBA, GL_RGBA, 4, (w + 1) / 2, h, planes.data(0),
                  planes.stride(0));
    } else {
      UploadPlane(textures_[0], one, oneFormat, 1, w, h, planes.data(0), planes.stride(0));
      // Both chroma dimensions round up, so 719 x 479 luma has 360 x 240 chroma.
      UploadPlane(textures_[1], one, oneFormat, 1, (w + 1) / 2, (h + 1) / 2, planes.data(1),
                  planes.stride(1));
      UploadPlane(textures_[2], one, oneFormat, 1, (w + 1) / 2, (h + 1) / 2, planes.data(2),
                  planes.stride(2));
    }
    return true;
  }

  std::shared_ptr<const VideoPicture> picture_;
  PictureConverter converter_;
  QImage converted_;
  const VideoPicture* convertedFrom_ = nullptr;
  bool uploaded_ = false;
  bool ok_ = false;
  bool modernFormats_ = false;
  bool rowLength_ = true;
  std::array<GLuint, 3> textures_{};
  QOpenGLShaderProgram yuy2_;
  QOpenGLShaderProgram i420_;
  QOpenGLBuffer vertices_{QOpenGLBuffer::VertexBuffer};
};

}  // namespace

std::unique_ptr<PictureView> CreatePictureView(QWidget* parent) {
  if (PreferredSurfaceKind() == SurfaceKind::OpenGl) return std::make_unique<GlPictureView>(parent);
  return std::make_unique<RasterPictureView>(parent);
}

}  // namespace solvanta
