/*
 * Builds a window from a skin file and routes events between its controls and the derived class.
 * Loading reads the images, sizes and shapes the window, then creates controls whose pictures are
 * cut from the full-window images. Each control knows its position in its own vector and reports
 * by that index; the dialog turns the index into a name and calls the matching virtual
 * notification. In the other direction, callers address controls by name. Clearing a skin destroys
 * the controls, so pointers to them do not survive a reload.
 */
#include "player/skin/skin_dialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "player/skin/mask_region.h"
#include "player/skin/skin_file.h"
#include "player/skin/skin_images.h"

namespace solvanta {
namespace {

// The first match wins when a skin repeats a name. The result is a borrowed pointer that stays
// valid only until the controls are cleared, and it is null when nothing matches.
template <typename List>
auto* FindByName(const List& list, const QString& name) {
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& control) { return control->controlName == name; });
  return it == list.end() ? nullptr : it->get();
}

template <typename List>
bool ValidIndex(const List& list, int index) {
  // The sign is tested before the cast, since -1 would turn into a huge unsigned value.
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

// Glyph cell heights beyond this are a broken skin, not a design.
constexpr int kMaxFontPixels = 512;

// Red sits in the lowest byte: 0x0080FF gives red 255, green 128 and blue 0. Bits above the lowest
// 24 are ignored.
QColor ColourFromRef(quint32 ref) {
  return QColor(static_cast<int>(ref & 0xff), static_cast<int>((ref >> 8) & 0xff),
                static_cast<int>((ref >> 16) & 0xff));
}

}  // namespace

CSkinDialog::CSkinDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {
  setMouseTracking(true);
}

// The controls are both children of this widget and owned by the vectors. The vectors are
// destroyed before the QDialog base, and each control leaves its parent's child list as it dies,
// so the base does not delete it a second time.
CSkinDialog::~CSkinDialog() = default;

// The empty bodies let a derived window override just the notifications it needs.
void CSkinDialog::OnSkinProgress(const QString&) {}
void CSkinDialog::OnSkinButton(const QString&) {}
void CSkinDialog::OnSkinTrackbar(const QString&, int, int) {}
void CSkinDialog::OnSkinText(const QString&) {}
void CSkinDialog::OnSkinMouseOver(const QString&, int, int) {}

// An index without a control is dropped silently; otherwise the derived class receives the name.
void CSkinDialog::OnSkinButtonIndex(int index) {
  if (ValidIndex(buttons_, index)) OnSkinButton(buttons_[static_cast<size_t>(index)]->controlName);
}

void CSkinDialog::OnSkinTrackbarIndex(int index, int code, int position) {
  if (ValidIndex(trackbars_, index)) {
    OnSkinTrackbar(trackbars_[static_cast<size_t>(index)]->controlName, code, position);
  }
}

void CSkinDialog::OnSkinTextIndex(int index) {
  if (ValidIndex(texts_, index)) OnSkinText(texts_[static_cast<size_t>(index)]->controlName);
}

void CSkinDialog::OnProgressIndex(int index) {
  if (ValidIndex(progressBars_, index)) {
    OnSkinProgress(progressBars_[static_cast<size_t>(index)]->controlName);
  }
}

// The result is true whether or not a skin was loaded. Without a file the existing images and
// controls stay untouched, because LoadSkin, which clears them, is not called.
bool CSkinDialog::OnInitDialog() {
  if (QFileInfo(skinPath_).isFile()) LoadSkin();
  return true;
}

void CSkinDialog::SetText(const QString& name, const QString& text) {
  if (auto* field = FindByName(texts_, name)) field->SetText(text);
}

void CSkinDialog::SetTrackbarPos(const QString& name, int position) {
  // setValue repaints only on a change: the status refresh runs inside the
  // dialog's own paint, so a forced repaint here would repaint it forever.
  if (auto* slider = FindByName(trackbars_, name)) slider->setValue(position);
}

void CSkinDialog::SetTrackbarRange(const QString& name, int max) {
  if (auto* slider = FindByName(trackbars_, name)) {
    // A negative maximum becomes 0, so the range never turns upside down.
    slider->setRange(0, std::max(0, max));
    slider->update();
  }
}

int CSkinDialog::GetTrackbarPos(const QString& name) const {
  const auto* slider = FindByName(trackbars_, name);
  return slider != nullptr ? slider->value() : 0;
}

void CSkinDialog::EnableButton(const QString& name, bool enable) {
  if (auto* button = FindByName(buttons_, name)) button->setEnabled(enable);
}

// Controls are deleted at once, not deferred, so this must not run from inside an event handler of
// one of them that still has work to do afterwards.
void CSkinDialog::ClearSkin() {
  buttons_.clear();
  trackbars_.clear();
  texts_.clear();
  progressBars_.clear();
  mainImage_ = QImage();
  overImage_ = QImage();
  selectedImage_ = QImage();
  disabledImage_ = QImage();
}

// The old skin goes first, so indices start again at 0 and no image of it remains when a new one
// is missing.
void CSkinDialog::LoadSkin() {
  ClearSkin();
  const SkinFile skin = ReadSkinFile(skinPath_);
  const QString folder = SkinDirectory(skinPath_);

  QSize size;
  // A failed load leaves a null image and an empty size, and loading carries on with the other
  // images. The size variable is only a required output here; the window size comes from the mask
  // or the main image itself.
  LoadImageFile(folder + skin.background.main, mainImage_, size);
  QImage mask;
  QSize maskSize;
  LoadImageFile(folder + skin.background.mask, mask, maskSize);
  // Without a usable Mask the window takes the Main image's size, so a skin
  // missing its mask still gives a window to work with.
  if (!maskSize.isEmpty()) {
    resize(maskSize);
  } else if (!mainImage_.isNull()) {
    resize(mainImage_.size());
  }
  raise();
  LoadImageFile(folder + skin.background.over, overImage_, size);
  LoadImageFile(folder + skin.background.selected, selectedImage_, size);
  LoadImageFile(folder + skin.background.disabled, disabledImage_, size);

  ApplyMaskRegion(mask);
  // This comes last because the controls are clipped to the final window size and cut their
  // pictures from all four images loaded above.
  CreateControls(skin, folder);
  update();
}

void CSkinDialog::CreateControls(const SkinFile& skin, const QString& folder) {
  // Nothing outside the window can be seen or clicked, and a skin that
  // places a control far beyond it must not make us cut gigantic images.
  const QRect window(QPoint(0, 0), size());
  // A rectangle partly outside is trimmed, and one wholly outside becomes empty, for which
  // CutImage returns a null image. In a window 300 wide, a control at x 280 with width 50 keeps 20
  // pixels.
  auto place = [&](QRect rect) { return rect.intersected(window); };
  for (const SkinButtonEntry& entry : skin.buttons) {
    const QRect rect = place(entry.rect);
    auto button = std::make_unique<CSkinButton>(*this);
    button->setGeometry(rect);
    button->mainImage = CutImage(mainImage_, rect);
    button->overImage = CutImage(overImage_, rect);
    button->selectedImage = CutImage(selectedImage_, rect);
    button->disabledImage = CutImage(disabledImage_, rect);
    button->controlName = entry.name;
    // Taken before push_back, the size is the position the control is about to get. The index
    // handlers depend on this match, so controls must not be reordered or removed one by one.
    button->controlIndex = static_cast<int>(buttons_.size());
    button->SetTooltipText(entry.tooltip, true);
    button->twoState = entry.twoState;
    button->show();
    buttons_.push_back(std::move(button));
  }
  for (const SkinTextEntry& entry : skin.texts) {
    const QRect rect = place(entry.rect);
    auto field = std::make_unique<CSkinText>(*this);
    field->setGeometry(rect);
    // The field carries its own piece of the main image as the backdrop for its text.
    field->background = CutImage(mainImage_, rect);
    field->controlName = entry.name;
    field->controlIndex = static_cast<int>(texts_.size());
    field->SetText(entry.text);
    field->textColour = ColourFromRef(entry.colour);
    QFont font(entry.face);
    // The sign of the height is dropped, so -16 and 16 both give 16 pixels, and 9000 is cut to
    // 512. Zero keeps the font's default size, because setPixelSize accepts only positive values.
    const int pixels = std::min(std::abs(entry.height), kMaxFontPixels);
    if (pixels > 0) font.setPixelSize(pixels);
    font.setWeight(entry.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(entry.italic);
    field->SetFont(font);
    field->show();
    texts_.push_back(std::move(field));
  }
  for (const SkinTrackbarEntry& entry : skin.trackbars) {
    auto slider = std::make_unique<CSkinSlider>(*this);
    slider->setOrientation(entry.horizontal ? Qt::Horizontal : Qt::Vertical);
    const QRect rect = place(entry.rect);
    slider->setGeometry(rect);
    slider->background = CutImage(mainImage_, rect);
    // LoadImageFile needs somewhere to put the size; both thumbs share this variable and its value
    // is not used.
    QSize thumbSize;
    LoadImageFile(folder + entry.thumbImage, slider->thumbImage, thumbSize);
    LoadImageFile(folder + entry.thumbDragImage, slider->thumbDragImage, thumbSize);
    slider->controlName = entry.name;
    slider->controlIndex = static_cast<int>(trackbars_.size());
    slider->setValue(entry.position);
    slider->show();
    trackbars_.push_back(std::move(slider));
  }
  for (const SkinProgressEntry& entry : skin.progressBars) {
    const QRect rect = place(entry.rect);
    auto bar = std::make_unique<CSkinProgress>(*this);
    bar->setGeometry(rect);
    bar->mainImage = CutImage(mainImage_, rect);
    bar->selectedImage = CutImage(selectedImage_, rect);
    bar->controlName = entry.name;
    bar->controlIndex = static_cast<int>(progressBars_.size());
    bar->SetTooltipText(entry.tooltip, true);
    bar->vertical = entry.vertical;
    bar->show();
    progressBars_.push_back(std::move(bar));
  }
}

// A mask from an earlier skin stays in force until it is replaced or cleared, so every path here
// does one or the other.
void CSkinDialog::ApplyMaskRegion(const QImage& mask) {
  if (mask.isNull()) {
    clearMask();  // no mask image: the plain rectangle
  } else {
    const auto region = MaskToRegion(mask, QColor(255, 255, 255), QColor(16, 16, 16));
    // A mask without a single opaque pixel would hide the window for good;
    // the player stays rectangular and says so instead.
    if (!region || region->isEmpty()) {
      clearMask();
      ReportRegionFailure();
    } else {
      setMask(*region);
    }
  }
  update();
}

void CSkinDialog::ReportRegionFailure() {
  QMessageBox::warning(this, QStringLiteral("error"), QStringLiteral("Can not initialize region!"),
                       QMessageBox::Ok);
}

void CSkinDialog::paintEvent(QPaintEvent*) {
  // Without a main image nothing is drawn and the normal widget background remains.
  if (mainImage_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), mainImage_, rect());
}

// The platform is asked to move the window first. Only when there is no window handle or it
// refuses is the press point kept, which switches mouseMoveEvent to moving by hand.
void CSkinDialog::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  QWindow* handle = windowHandle();
  if (handle == nullptr || !handle->startSystemMove()) {
    manualMoveOffset_ = event->position().toPoint();
  }
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
  QDialog::mouseMoveEvent(event);
  if (manualMoveOffset_ && (event->buttons() & Qt::LeftButton)) {
    // Subtracting the press point keeps the same spot of the window under the pointer: pressed at
    // (30, 10) with the pointer now at screen (530, 410), the window goes to (500, 400).
    move(event->globalPosition().toPoint() - *manualMoveOffset_);
  }
  const QPoint p = event->position().toPoint();
  OnSkinMouseOver(QString(), p.x(), p.y());
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event) {
  // Ending the manual move here keeps a later drag from using an old press point.
  if (event->button() == Qt::LeftButton) manualMoveOffset_.reset();
  QDialog::mouseReleaseEvent(event);
}

}  // namespace solvanta
