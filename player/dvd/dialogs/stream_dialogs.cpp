/*
 * Lets the user pick a subpicture stream, an audio stream or an angle from a drop-down list. Each
 * dialog fills its list through DropDown and reports the list index, which the angle dialog shifts
 * to count from 1. The Ask functions return early when there is nothing to choose, run the dialog,
 * and turn its state into an optional answer; applying that answer is up to the caller.
 */
#include "player/dvd/dialogs/stream_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "player/disc/language_names.h"
#include "player/shell/dialog_units.h"

namespace solvanta {
namespace {

QComboBox* DropDown(QWidget* parent, const QStringList& items, int current, QRect geometry) {
  auto* list = new QComboBox(parent);
  list->addItems(items);
  // Qt selects the first item when items are added to an empty box, so an unknown or out-of-range
  // `current` must be set to -1 explicitly. Otherwise stream 0 would look like the present choice.
  list->setCurrentIndex(current >= 0 && current < items.size() ? current : -1);
  list->setGeometry(geometry);
  return list;
}

}  // namespace

QString StreamLanguageName(int lcid) {
  char name[51];
  // The buffer's size goes along with it, and the text is then read as UTF-8 up to its terminating
  // zero.
  LookupLanguageName(lcid, name, sizeof name);
  return QString::fromUtf8(name);
}

CSubpictureStreamDlg::CSubpictureStreamDlg(const StreamList& streams, bool shown, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Subpicture Stream"), 160, 58, false, parent) {
  const DialogUnits& du = units();
  (new QLabel(QStringLiteral("Choose Subpicture Stream:"), this))->setGeometry(du.Rect(7, 7, 146, 9));
  list_ = DropDown(this, streams.names, streams.current, du.Rect(7, 19, 146, 14));
  show_ = new QCheckBox(QStringLiteral("Show Subpicture"), this);
  show_->setChecked(shown);
  show_->setGeometry(du.Rect(7, 39, 146, 10));
}

int CSubpictureStreamDlg::stream() const { return list_->currentIndex(); }
bool CSubpictureStreamDlg::showSubpicture() const { return show_->isChecked(); }

CAudioStreamDlg::CAudioStreamDlg(const StreamList& streams, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Audio Stream"), 160, 40, false, parent) {
  const DialogUnits& du = units();
  (new QLabel(QStringLiteral("Choose Audio Stream:"), this))->setGeometry(du.Rect(7, 7, 146, 9));
  list_ = DropDown(this, streams.names, streams.current, du.Rect(7, 19, 146, 14));
}

int CAudioStreamDlg::stream() const { return list_->currentIndex(); }

CAngleDlg::CAngleDlg(int count, int current, QWidget* parent)
    : CDvdDialogFrame(QStringLiteral("Angle"), 160, 40, false, parent) {
  const DialogUnits& du = units();
  (new QLabel(QStringLiteral("Choose Angle:"), this))->setGeometry(du.Rect(7, 7, 146, 9));
  QStringList items;
  for (int i = 1; i <= count; ++i) items << QStringLiteral("Angle %1").arg(i);
  // Angles count from 1 and list rows from 0: angle 2 of 3 selects row 1, and angle() returns 2
  // again. A `current` of 0 becomes -1 and selects nothing, which angle() reports as 0.
  list_ = DropDown(this, items, current - 1, du.Rect(7, 19, 146, 14));
}

int CAngleDlg::angle() const { return list_->currentIndex() + 1; }

std::optional<SubpictureChoice> AskSubpictureStream(QWidget* parent, const StreamList& streams, bool shown) {
  if (streams.names.isEmpty()) return std::nullopt;
  CSubpictureStreamDlg dialog(streams, shown, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Unlike the audio and angle questions, a missing selection is passed on: stream -1 keeps the
  // stream while the check box still counts.
  return SubpictureChoice{dialog.stream(), dialog.showSubpicture()};
}

std::optional<int> AskAudioStream(QWidget* parent, const StreamList& streams) {
  if (streams.names.isEmpty()) return std::nullopt;
  CAudioStreamDlg dialog(streams, parent);
  // An accepted dialog with no stream selected is treated like a cancel, so the caller gets an
  // index of 0 or more.
  if (dialog.exec() != QDialog::Accepted || dialog.stream() < 0) return std::nullopt;
  return dialog.stream();
}

std::optional<int> AskAngle(QWidget* parent, int count, int current) {
  if (count <= 1) return std::nullopt;
  CAngleDlg dialog(count, current, parent);
  if (dialog.exec() != QDialog::Accepted || dialog.angle() < 1) return std::nullopt;
  return dialog.angle();
}

}  // namespace solvanta
