/*
 * Makes an existing dialog item act as a link without subclassing it. Attach installs this object
 * as the item's event filter, which then replaces the item's painting and handles left presses
 * until Detach undoes it.
 */
#include "player/skin/hyperlink_item.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>

namespace solvanta {

CHyperLinkItem::~CHyperLinkItem() { Detach(); }

bool CHyperLinkItem::Attach(QWidget* dialog, const QString& itemName) {
  // Releasing the old item first means a failed Attach leaves nothing attached.
  Detach();
  if (dialog == nullptr) return false;
  QWidget* item = dialog->findChild<QWidget*>(itemName);
  if (item == nullptr) return false;
  item_ = item;
  item_->installEventFilter(this);
  item_->setCursor(Qt::PointingHandCursor);
  item_->update();
  return true;
}

void CHyperLinkItem::Detach() {
  // The QPointer is also null once the dialog has destroyed the item.
  if (!item_) return;
  item_->removeEventFilter(this);
  item_->unsetCursor();
  item_->update();
  item_ = nullptr;
}

QString CHyperLinkItem::ItemText() const {
  if (!item_) return {};
  // Read as a property, so any widget type with a text works; without one the result is empty.
  return item_->property("text").toString().left(kMaxTextChars);
}

void CHyperLinkItem::Paint(QPainter& painter) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSize(8);
  font.setUnderline(true);
  painter.setFont(font);
  painter.setPen(Qt::blue);
  painter.drawText(item_->rect(), Qt::AlignLeft | Qt::AlignTop, ItemText());
}

void CHyperLinkItem::OnClick() {
  const QString text = ItemText();
  if (!text.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(text));
}

bool CHyperLinkItem::eventFilter(QObject* watched, QEvent* event) {
  if (watched != item_) return false;
  if (event->type() == QEvent::Paint) {
    QPainter painter(item_);
    Paint(painter);
    // Stops the item from painting its own text over the link.
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OnClick();
    return true;
  }
  return false;
}

}  // namespace solvanta
