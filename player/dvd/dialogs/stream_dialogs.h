#pragma once
// The stream choices: Subpicture Stream (123), Audio Stream (124) and Angle
// (125). The caller hands in what the navigator says (stream names, the
// current choice) and applies what comes back.
#include <QStringList>
#include <optional>

#include "player/dvd/dialogs/dialog_frame.h"

class QCheckBox;
class QComboBox;

namespace solvanta {

struct StreamList {
  QStringList names;  // one per stream, in stream order
  int current = -1;   // -1: none
};

// A stream's name from its Windows language identifier, "Unknown" when the
// language has none.
QString StreamLanguageName(int lcid);

class CSubpictureStreamDlg : public CDvdDialogFrame {
 public:
  CSubpictureStreamDlg(const StreamList& streams, bool shown, QWidget* parent = nullptr);
  int stream() const;  // -1 when none is selected
  bool showSubpicture() const;
  QComboBox* list() const { return list_; }
  QCheckBox* showBox() const { return show_; }

 private:
  QComboBox* list_;
  QCheckBox* show_;
};

class CAudioStreamDlg : public CDvdDialogFrame {
 public:
  explicit CAudioStreamDlg(const StreamList& streams, QWidget* parent = nullptr);
  int stream() const;
  QComboBox* list() const { return list_; }

 private:
  QComboBox* list_;
};

class CAngleDlg : public CDvdDialogFrame {
 public:
  // `current` is 1-based.
  CAngleDlg(int count, int current, QWidget* parent = nullptr);
  int angle() const;  // 1-based, 0 when none is selected
  QComboBox* list() const { return list_; }

 private:
  QComboBox* list_;
};

struct SubpictureChoice {
  int stream = -1;  // -1: keep the stream
  bool shown = true;
};

// Each answers nothing without showing a dialog when there is nothing to
// choose from (no stream; one angle or none) and when the user cancels.
std::optional<SubpictureChoice> AskSubpictureStream(QWidget* parent, const StreamList& streams, bool shown);
std::optional<int> AskAudioStream(QWidget* parent, const StreamList& streams);
std::optional<int> AskAngle(QWidget* parent, int count, int current);

}  // namespace solvanta
