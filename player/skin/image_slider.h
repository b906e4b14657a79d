#pragma once
// Trackbars of the skin: a background cut from the skin and a thumb image.
// A press on the thumb drags it; a press on the track jumps there at once,
// on a scale of 600 for the playback position and 100 otherwise.
#include <QImage>
#include <QSlider>
#include <QString>

namespace solvanta {

class CSkinDialog;

class CImageSlider : public QSlider {
 public:
  explicit CImageSlider(QWidget* parent);

  QImage background;
  QImage thumbImage;
  QImage thumbDragImage;
  QString sliderName;

  bool dragging() const { return dragging_; }
  // Where the thumb image is drawn, centred on the trackbar's own thumb.
  QRect ThumbRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The trackbar's own thumb: as long as the thumb image along the axis,
  // placed in proportion to the value (minimum at the left or top).
  QRect TrackThumbRect() const;
  int ThumbLength() const;

  bool dragging_ = false;
  int grabOffset_ = 0;
};

class CSkinSlider : public CImageSlider {
 public:
  static constexpr int kCodeDragging = 4;
  static constexpr int kCodeReleased = 8;

  explicit CSkinSlider(CSkinDialog& owner);

  QString controlName;
  int controlIndex = 0;
  bool mouseDown() const { return mouseDown_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  CSkinDialog& owner_;
  bool mouseDown_ = false;
};

}  // namespace solvanta
