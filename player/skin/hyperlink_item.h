#pragma once
// Turns an item of a dialog into a link: drawn as blue underlined text, a
// press opens the text with the desktop's default handler.
#include <QObject>
#include <QPointer>
#include <QString>

class QPainter;
class QWidget;

namespace solvanta {

class CHyperLinkItem : public QObject {
 public:
  static constexpr int kMaxTextChars = 255;

  CHyperLinkItem() = default;
  ~CHyperLinkItem() override;

  // Takes over painting and presses of the child of `dialog` named
  // `itemName`; false when the dialog has no such item.
  bool Attach(QWidget* dialog, const QString& itemName);
  void Detach();

  virtual void Paint(QPainter& painter);
  virtual void OnClick();

  QString ItemText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> item_;
};

}  // namespace solvanta
