/*
 * Draws trackbars from skin images and handles the mouse itself instead of leaving it to QSlider.
 * A press on the thumb starts a drag that later moves turn into values; a press elsewhere sets the
 * value once. CSkinSlider adds the link to the dialog, reporting drags and releases by control
 * index and plain movement by control name.
 */
#include "player/skin/image_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "player/skin/skin_app_state.h"
#include "player/skin/skin_dialog.h"

namespace solvanta {
namespace {

// Thumb length along the axis when the skin gives no thumb image.
constexpr int kDefaultThumbLength = 11;

}  // namespace

CImageSlider::CImageSlider(QWidget* parent) : QSlider(parent) {
  setRange(0, 100);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
}

int CImageSlider::ThumbLength() const {
  const bool horizontal = orientation() == Qt::Horizontal;
  const int image = horizontal ? thumbImage.width() : thumbImage.height();
  const int extent = horizontal ? width() : height();
  // Never longer than the trackbar, so the span left for travel cannot go negative: a 30 pixel
  // image on a 20 pixel trackbar counts as 20.
  return std::clamp(image > 0 ? image : kDefaultThumbLength, 0, std::max(extent, 0));
}

QRect CImageSlider::TrackThumbRect() const {
  const bool horizontal = orientation() == Qt::Horizontal;
  const int length = ThumbLength();
  const int span = (horizontal ? width() : height()) - length;
  // Computed in 64 bits because maximum minus minimum may not fit an int.
  const long long range = static_cast<long long>(maximum()) - minimum();
  // With a width of 211 and a thumb of 11 the span is 200, so value 25 in 0 to 100 lands at 50. An
  // empty range puts the thumb at 0.
  const int offset =
      range > 0 ? static_cast<int>(span * (static_cast<long long>(value()) - minimum()) / range)
                : 0;
  return horizontal ? QRect(offset, 0, length, height()) : QRect(0, offset, width(), length);
}

QRect CImageSlider::ThumbRect() const {
  const QRect t = TrackThumbRect();
  const int w = thumbImage.width();
  const int h = thumbImage.height();
  if (orientation() == Qt::Vertical) {
    // An image taller than the trackbar would start above it: height 20 and image 30 give 10 - 15
    // = -5, raised to 0.
    const int top = std::max(0, t.top() + t.height() / 2 - h / 2);
    return QRect(0, top, w, h);
  }
  return QRect(t.left() + t.width() / 2 - w / 2, 0, w, h);
}

void CImageSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background.isNull()) painter.drawImage(QPoint(0, 0), background, rect());
  const QImage& thumb = dragging_ ? thumbDragImage : thumbImage;
  if (thumb.isNull()) return;
  // The size comes from thumbImage even during a drag, so a larger drag image is cut to it.
  const QRect where = ThumbRect();
  painter.drawImage(where.topLeft(), thumb, QRect(QPoint(0, 0), where.size()));
}

void CImageSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  dragging_ = false;
  const QPoint p = event->position().toPoint();
  const QRect thumb = ThumbRect();
  if (thumb.contains(p)) {
    dragging_ = true;
    // Measured from the track thumb, not the drawn image, because mouseMoveEvent subtracts it to
    // get a track offset. The thumb therefore does not jump when grabbed off-centre.
    grabOffset_ = orientation() == Qt::Horizontal ? p.x() - TrackThumbRect().left()
                                                  : p.y() - TrackThumbRect().top();
  } else {
    // The scale depends on the name, not on the range: a press at 150 of 300 pixels gives 300 for
    // the playback position and 50 for others. setValue then limits the result to the range.
    const int scale = sliderName == QLatin1String("IDC_SLIDER1_PLAYBACK_POSITION") ? 600 : 100;
    // The horizontal coordinate is used on vertical trackbars too.
    setValue(width() > 0 ? p.x() * scale / width() : 0);
    // Set for a jump only, not when a drag starts, and only if an application state exists.
    if (auto* state = CSkinApplicationState::Instance()) state->skipNextStatusRefresh = 1;
  }
  event->accept();
  update();
}

void CImageSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  event->accept();
  update();
}

void CImageSlider::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  const bool horizontal = orientation() == Qt::Horizontal;
  const QPoint p = event->position().toPoint();
  const int span = (horizontal ? width() : height()) - ThumbLength();
  const int offset = (horizontal ? p.x() : p.y()) - grabOffset_;
  // When the thumb fills the whole trackbar there is no travel, and the division below must not
  // run.
  if (span > 0) {
    const long long range = static_cast<long long>(maximum()) - minimum();
    // Adding half the span rounds to the nearest value: offset 51 on a span of 200 with range 100
    // is 25.5 and becomes 26. Offsets beyond either end are clamped in the next step.
    const long long moved = (static_cast<long long>(offset) * range + span / 2) / span;
    setValue(static_cast<int>(std::clamp<long long>(minimum() + moved, minimum(), maximum())));
  }
  update();
}

void CImageSlider::keyPressEvent(QKeyEvent* event) { event->accept(); }

// The wheel is swallowed like the keys: the window hears of trackbar moves
// only through the mouse notifications.
void CImageSlider::wheelEvent(QWheelEvent* event) { event->accept(); }

CSkinSlider::CSkinSlider(CSkinDialog& owner) : CImageSlider(&owner), owner_(owner) {}

void CSkinSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    CImageSlider::mousePressEvent(event);
    return;
  }
  // Must precede the base call, which picks the scale by sliderName.
  sliderName = controlName;
  CImageSlider::mousePressEvent(event);
  mouseDown_ = true;
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* event) {
  // The base goes first so that value() below already holds the dragged position.
  CImageSlider::mouseMoveEvent(event);
  // True after any left press, so moves after a jump on the track are reported as dragging too,
  // with the value unchanged.
  if (mouseDown_) {
    owner_.OnSkinTrackbarIndex(controlIndex, kCodeDragging, value());
  } else {
    const QPoint p = event->position().toPoint();
    owner_.OnSkinMouseOver(controlName, p.x(), p.y());
  }
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    mouseDown_ = false;
    // Sent before the base clears its drag flag, so dragging() still holds during this call. After
    // a jump without movement, this is the first the owner hears of the new value.
    owner_.OnSkinTrackbarIndex(controlIndex, kCodeReleased, value());
  }
  CImageSlider::mouseReleaseEvent(event);
}

}  // namespace solvanta
