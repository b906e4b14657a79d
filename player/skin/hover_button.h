#pragma once
// Base of the image-drawn skin controls: four looks cut from the skin, a
// mouse-over state and a tooltip. A right-button release asks the main window
// for its Open menu at the release point.
#include <QAbstractButton>
#include <QImage>

namespace solvanta {

class CHoverButton : public QAbstractButton {
 public:
  explicit CHoverButton(QWidget* parent);

  QImage mainImage;
  QImage overImage;
  QImage selectedImage;
  QImage disabledImage;
  bool twoState = false;

  bool hover() const { return hover_; }
  void SetTooltipText(const QString& text, bool activate);

  // The look the control draws in its current state.
  const QImage& CurrentImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

  void SetHover(bool on);
  // Posts a popup request with the event's screen point to the main window.
  void PostPopupRequest(Qt::MouseButton button, const QMouseEvent& event);

 private:
  bool hover_ = false;
};

}  // namespace solvanta
