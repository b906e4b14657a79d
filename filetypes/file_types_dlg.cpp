/*
 * Shows the check boxes for the media types and carries the user's choice to the association
 * store. Building the dialog creates one box per table row and then loads their state; pressing OK
 * collects the boxes, applies them and closes. On the first run every box starts checked whatever
 * the store says, and the first-run mark is set at that moment. Cancel leaves the associations as
 * they were.
 */
#include "filetypes/file_types_dlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {
namespace {

const QString kFirstRunKey = QStringLiteral("Setup/bFirst");
const QString kCaption = QStringLiteral("File associations");

// Rows by group box, as the boxes are laid out.
struct BoxGroup {
  const char* title;
  std::initializer_list<int> rows;
};
// Numbers are indexes into FileTypeTable. Each of 0 to 31 must appear exactly once, since the
// constructor fills boxes_ from these lists and a row left out would keep a null pointer that
// ReadAssociations dereferences.
const BoxGroup kGroups[] = {
    {"Video", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 31}},
    {"Audio", {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
    {"Image", {26, 27, 28, 29, 30}},
};
constexpr int kColumns = 4;

}  // namespace

// A missing key reads as 0 and so counts as a first run.
bool CSetupFirstRunFlag::IsFirstRun() const { return settings_.value(kFirstRunKey, 0).toInt() == 0; }

void CSetupFirstRunFlag::MarkFirstRunDone() {
  settings_.setValue(kFirstRunKey, 1);
  // Writes the mark out now rather than at some later point in the event loop.
  settings_.sync();
}

CFileTypesDlg::CFileTypesDlg(CFileTypeAssociations& associations, IFirstRunFlag& firstRun, QString programPath,
                             QWidget* parent)
    : QDialog(parent), associations_(associations), firstRun_(firstRun), programPath_(std::move(programPath)) {
  setObjectName(QString::number(kTemplateId));
  setWindowTitle(kCaption);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Select the media types that you want to play using Solvanta+"), this));
  for (const BoxGroup& group : kGroups) {
    auto* box = new QGroupBox(QString::fromLatin1(group.title), this);
    auto* grid = new QGridLayout(box);
    int n = 0;
    for (const int row : group.rows) {
      auto* check = new QCheckBox(QString::fromLatin1(FileTypeTable[static_cast<size_t>(row)].extension), box);
      check->setObjectName(QString::number(kFirstFileTypeBox + row));
      // Fills left to right in rows of four: the sixth box of a group has n = 5 and lands in row
      // 1, column 1.
      grid->addWidget(check, n / kColumns, n % kColumns);
      // The group box owns the check box through Qt's parent link; boxes_ only keeps a pointer,
      // indexed by table row and not by position in the group.
      boxes_[static_cast<size_t>(row)] = check;
      ++n;
    }
    layout->addWidget(box);
  }
  // OK, "Detail", Cancel, in the order of the dialog template.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  detail_ = new QPushButton(QStringLiteral("Detail"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  ok_->setDefault(true);
  ok_->setObjectName(QStringLiteral("1"));
  detail_->setObjectName(QString::number(kDetailButton));
  cancel_->setObjectName(QStringLiteral("2"));
  for (QPushButton* button : {ok_, detail_, cancel_}) buttons->addWidget(button);
  connect(ok_, &QPushButton::clicked, this, &CFileTypesDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CFileTypesDlg::reject);
  connect(detail_, &QPushButton::clicked, this, &CFileTypesDlg::OpenHelp);
  layout->addLayout(buttons);
  // Must come after the loop above, as it uses every entry of boxes_.
  ReadAssociations();
}

void CFileTypesDlg::ReadAssociations() {
  const FileTypeChecks checks = associations_.Read();
  for (size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(checks[i]);
  // Replaces the state just loaded, but only on screen: the store changes when OK is pressed.
  // Marking here means a cancelled first run still counts as done.
  if (firstRun_.IsFirstRun()) {
    for (QCheckBox* box : boxes_) box->setChecked(true);
    firstRun_.MarkFirstRunDone();
  }
}

void CFileTypesDlg::ApplyAssociations() {
  FileTypeChecks checks{};
  // Unchecked boxes are passed along too, so the rules can hand types back as well as take them.
  for (size_t i = 0; i < boxes_.size(); ++i) checks[i] = boxes_[i]->isChecked();
  const WriteFailures failures = associations_.Apply(checks, programPath_);
  if (!failures.isEmpty()) {
    Report(QStringLiteral("Some file associations could not be written:\n%1").arg(failures.join(QLatin1Char('\n'))));
  }
}

// Failures are reported before closing but do not keep the dialog open, so an accepted result does
// not mean that every association was written.
void CFileTypesDlg::accept() {
  ApplyAssociations();
  QDialog::accept();
}

QCheckBox* CFileTypesDlg::CheckBox(int boxId) const {
  // Box 1067 maps to row 0 and 1098 to row 31; ids outside that range give null.
  const int row = boxId - kFirstFileTypeBox;
  return row >= 0 && row < kFileTypeCount ? boxes_[static_cast<size_t>(row)] : nullptr;
}

QPushButton* CFileTypesDlg::Button(int buttonId) const {
  switch (buttonId) {
    case 1: return ok_;
    case 2: return cancel_;
    case kDetailButton: return detail_;
    default: return nullptr;
  }
}

void CFileTypesDlg::OpenHelp() {
  // The page goes to the desktop's URL opener as a file URL: no command line
  // is built from the path.
  const QString page = QFileInfo(programPath_).absolutePath() + QStringLiteral("/help/supportmediatype.htm");
  // The existence test comes first, so a missing page is reported with its path instead of being
  // passed to the opener.
  if (!QFileInfo::exists(page) || !QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
    Report(QStringLiteral("The help page could not be opened:\n%1").arg(page));
  }
}

void CFileTypesDlg::Report(const QString& text) {
  if (report_) {
    report_(text);
  } else {
    QMessageBox::warning(this, kCaption, text);
  }
}

bool RunFileTypesDialog(QWidget* parent, IFirstRunFlag& firstRun) {
  // The order of these three matters: each holds a reference to the one before it, and destruction
  // runs in reverse.
  CGioDesktopDefaults desktop;
  CFileTypeAssociations associations(CFileTypeAssociations::UserStoreFile(), desktop);
  CFileTypesDlg dialog(associations, firstRun, QCoreApplication::applicationFilePath(), parent);
  return dialog.exec() == QDialog::Accepted;
}

void RunFirstRunAssociations(QWidget* parent, IFirstRunFlag& firstRun) {
  if (!firstRun.IsFirstRun()) return;
  RunFileTypesDialog(parent, firstRun);
  // Runs after the dialog closes, with its result ignored, so Cancel does not bring the dialog
  // back at the next start.
  firstRun.MarkFirstRunDone();
}

}  // namespace solvanta
