#pragma once
// The skinned window: painted from the skin's Main image, shaped by its Mask,
// dragged by its body. It owns the skin controls and turns their events into
// the virtual notifications below, which the derived window overrides.
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "player/skin/image_slider.h"
#include "player/skin/marquee_text.h"
#include "player/skin/percent_bar.h"
#include "player/skin/skin_button.h"

namespace solvanta {

struct SkinFile;

class CSkinDialog : public QDialog {
 public:
  explicit CSkinDialog(QWidget* parent = nullptr);
  ~CSkinDialog() override;

  // Notifications from the controls.
  virtual void OnSkinProgress(const QString& name);
  virtual void OnSkinButton(const QString& name);
  virtual void OnSkinButtonIndex(int index);
  virtual void OnSkinTrackbar(const QString& name, int code, int position);
  virtual void OnSkinTrackbarIndex(int index, int code, int position);
  virtual void OnSkinText(const QString& name);
  virtual void OnSkinTextIndex(int index);
  // From every control on mouse movement, and from the body with an empty name.
  virtual void OnSkinMouseOver(const QString& name, int x, int y);
  virtual void ApplyMaskRegion(const QImage& mask);
  // Rebuilds images, shape and controls from the skin file at SkinPath().
  virtual void LoadSkin();

  // Dialog initialisation: loads the skin when its file exists.
  virtual bool OnInitDialog();

  // Operations on the first control of a name; nothing when none has it.
  void SetText(const QString& name, const QString& text);
  void SetTrackbarPos(const QString& name, int position);
  void SetTrackbarRange(const QString& name, int max);
  int GetTrackbarPos(const QString& name) const;  // 0 when no trackbar has the name
  void EnableButton(const QString& name, bool enable);
  void OnProgressIndex(int index);

  void SetSkinPath(const QString& path) { skinPath_ = path; }
  const QString& SkinPath() const { return skinPath_; }
  // Deletes the skin's images and every control.
  void ClearSkin();

  const std::vector<std::unique_ptr<CSkinButton>>& buttons() const { return buttons_; }
  const std::vector<std::unique_ptr<CSkinSlider>>& trackbars() const { return trackbars_; }
  const std::vector<std::unique_ptr<CSkinText>>& texts() const { return texts_; }
  const std::vector<std::unique_ptr<CSkinProgress>>& progressBars() const { return progressBars_; }
  const QImage& mainImage() const { return mainImage_; }
  const QImage& overImage() const { return overImage_; }
  const QImage& selectedImage() const { return selectedImage_; }
  const QImage& disabledImage() const { return disabledImage_; }

 protected:
  // Tells the user that the mask gave no usable shape.
  virtual void ReportRegionFailure();

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CreateControls(const SkinFile& skin, const QString& folder);

  std::vector<std::unique_ptr<CSkinButton>> buttons_;
  std::vector<std::unique_ptr<CSkinSlider>> trackbars_;
  std::vector<std::unique_ptr<CSkinText>> texts_;
  std::vector<std::unique_ptr<CSkinProgress>> progressBars_;
  QString skinPath_;
  QImage mainImage_;
  QImage overImage_;
  QImage selectedImage_;
  QImage disabledImage_;
  // Press point inside the window while it is moved by hand (platforms
  // without a system move).
  std::optional<QPoint> manualMoveOffset_;
};

}  // namespace solvanta
