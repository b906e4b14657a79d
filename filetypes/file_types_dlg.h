#pragma once
// The "File associations" dialog: one check box per file type, OK takes the
// checked types over and gives the unchecked ones of the player back.
#include <QDialog>
#include <QSettings>
#include <QString>
#include <array>
#include <functional>

#include "filetypes/file_type_associations.h"

class QCheckBox;
class QPushButton;

namespace solvanta {

// The first-run mark ("bFirst") the dialog shares with the main window.
class IFirstRunFlag {
 public:
  virtual ~IFirstRunFlag() = default;
  virtual bool IsFirstRun() const = 0;
  virtual void MarkFirstRunDone() = 0;
};

// "bFirst" in the group "Setup" of the player's settings.
class CSetupFirstRunFlag : public IFirstRunFlag {
 public:
  explicit CSetupFirstRunFlag(QSettings& settings) : settings_(settings) {}
  bool IsFirstRun() const override;
  void MarkFirstRunDone() override;

 private:
  QSettings& settings_;
};

class CFileTypesDlg : public QDialog {
 public:
  static constexpr int kTemplateId = 146;
  static constexpr int kDetailButton = 1099;

  // `programPath`: the player program the types are to open with.
  CFileTypesDlg(CFileTypeAssociations& associations, IFirstRunFlag& firstRun, QString programPath,
                QWidget* parent = nullptr);

  // Dialog initialisation: the boxes from the store; all of them on the
  // first run.
  void ReadAssociations();
  // Run by OK before the dialog closes.
  void ApplyAssociations();

  QCheckBox* CheckBox(int boxId) const;  // 1067..1098
  QPushButton* Button(int buttonId) const;  // 1 (OK), 1099 ("Detail"), 2 (Cancel)

  // Where failures go; a warning box unless replaced (tests).
  void SetReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }

  void accept() override;

 private:
  void OpenHelp();
  void Report(const QString& text);

  CFileTypeAssociations& associations_;
  IFirstRunFlag& firstRun_;
  QString programPath_;
  std::array<QCheckBox*, kFileTypeCount> boxes_{};
  QPushButton* ok_ = nullptr;
  QPushButton* detail_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::function<void(const QString&)> report_;
};

// The Settings dialog's "File associations" button: shows the dialog
// modally for this user and this program; true when OK was pressed.
bool RunFileTypesDialog(QWidget* parent, IFirstRunFlag& firstRun);

// The first-run step of start-up: when "bFirst" is 0 the dialog is shown,
// and "bFirst" is 1 afterwards whatever the user chose.
void RunFirstRunAssociations(QWidget* parent, IFirstRunFlag& firstRun);

}  // namespace solvanta
