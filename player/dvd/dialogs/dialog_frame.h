#pragma once
// What the DVD dialogs share: their fixed size in dialog units, the OK and
// Cancel buttons, and a line that says why OK was refused.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

namespace solvanta {

class DialogUnits;

class CDvdDialogFrame : public QDialog {
 public:
  // A dialog `width` dialog units wide whose own controls take the top
  // `contentHeight` units; under them the refusal line (when `validates`),
  // then OK and Cancel at the bottom right.
  CDvdDialogFrame(const QString& title, int width, int contentHeight, bool validates, QWidget* parent);

  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // Empty while nothing was refused.
  QString refusal() const;

  // Closes with OK only when Check() answers an empty text; otherwise the
  // text is shown and the dialog stays open, so nothing is called. The
  // checked values are kept (Capture) before the dialog closes, as closing
  // may make an edit put back its previous number.
  void accept() override;

 protected:
  const DialogUnits& units() const;
  virtual QString Check() const { return {}; }
  virtual void Capture() {}

 private:
  std::shared_ptr<const DialogUnits> units_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QLabel* refusal_;
};

// The number in an edit as the dialogs read it: its leading digits (at most
// nine characters are looked at), 0 when there are none.
int LeadingNumber(const QString& text);

}  // namespace solvanta
