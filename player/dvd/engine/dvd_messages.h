// Where the DVD engine's messages and questions go: modal boxes for the
// user, a recorder in tests.
#pragma once

#include <QString>

class QWidget;

namespace solvanta::dvd {

class DvdMessages {
 public:
  enum class Icon { None, Information };
  virtual ~DvdMessages() = default;
  // Shows `text` with an OK button; returns once the user closed it.
  virtual void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) = 0;
  // Asks with Yes and No; true for Yes.
  virtual bool Ask(QWidget* owner, const QString& text, const QString& caption) = 0;
};

class BoxDvdMessages final : public DvdMessages {
 public:
  void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
  bool Ask(QWidget* owner, const QString& text, const QString& caption) override;
};

}  // namespace solvanta::dvd
