#pragma once
// The "Settings" dialog: skip distances, fast and slow rates, full screen on
// play, and the way to the file associations dialog. It edits a copy of the
// settings; the caller takes the copy back only after OK.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace solvanta {

struct SettingsDialogData {
  int autoStart = 0;
  int skipForward = 20;
  int skipBackward = 10;
  int fastForward = 2;
  int fastBackward = 2;
  float slowForward = 0.5f;
  float slowBackward = 0.5f;
  int fullScreenOnPlay = 0;
};

// The dialog's fields as typed.
struct SettingsDialogInput {
  QString skipForward;
  QString skipBackward;
  QString fastForward;
  QString fastBackward;
  QString slowForward;
  bool fullScreenOnPlay = false;
};

// Reads the typed fields into `data` (numbers by the C library's rules, in
// any locale). Answers the warning to show, leaving `data` unchanged, when a
// value is out of range: skips 1..600 s, fast rates 1..4, slow 0.1..0.9.
std::optional<QString> ReadSettingsInput(const SettingsDialogInput& input, SettingsDialogData& data);

class CSettingsDlg : public QDialog {
 public:
  using Warn = std::function<void(const QString& text)>;
  using Hook = std::function<void()>;

  // `data` must outlive the dialog; it changes only when OK succeeds.
  // `warn` shows a warning (a message box unless given); `fileTypes` runs
  // the file associations dialog (nothing while there is none).
  CSettingsDlg(SettingsDialogData& data, QWidget* parent = nullptr, Warn warn = {}, Hook fileTypes = {});

  QLineEdit* skipForwardEdit() const { return edits_[0]; }
  QLineEdit* skipBackwardEdit() const { return edits_[1]; }
  QLineEdit* fastForwardEdit() const { return edits_[2]; }
  QLineEdit* fastBackwardEdit() const { return edits_[3]; }
  QLineEdit* slowForwardEdit() const { return edits_[4]; }
  QCheckBox* fullScreenBox() const { return fullScreen_; }
  QPushButton* fileTypesButton() const { return fileTypesButton_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  void accept() override;

 private:
  SettingsDialogData& data_;
  Warn warn_;
  Hook fileTypes_;
  QLineEdit* edits_[5] = {};
  QCheckBox* fullScreen_ = nullptr;
  QPushButton* fileTypesButton_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace solvanta
