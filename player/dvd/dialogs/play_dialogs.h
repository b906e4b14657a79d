#pragma once
// The jump dialogs: Play Chapter (126), Play Chapter In Title (127) and Play
// at Specified Time (128). Each checks the typed numbers against the disc and
// stays open with the reason shown while they are out of range, so the
// caller is only ever handed a place the disc has.
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "player/dvd/dialogs/dialog_frame.h"

class QSpinBox;

namespace solvanta {

// Empty when the chapter is one of the title's 1..chapters.
QString CheckChapter(int chapter, int chapters);
// `chaptersOf(title)` answers a title's chapter count.
QString CheckTitleAndChapter(int title, int chapter, int titles, const std::function<int(int)>& chaptersOf);
// Minutes and seconds 0..59, and (when the title's length is known, > 0)
// a time before the title's end.
QString CheckTime(int hours, int minutes, int seconds, int titleSeconds);

struct DvdTimeCode {
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
  bool operator==(const DvdTimeCode&) const = default;
};

class CPlayChapterDlg : public CDvdDialogFrame {
 public:
  CPlayChapterDlg(int chapter, int chapters, QWidget* parent = nullptr);
  int chapter() const;
  QSpinBox* chapterEdit() const { return chapter_; }

 protected:
  QString Check() const override;
  void Capture() override { accepted_ = chapter(); }

 private:
  int chapters_;
  QSpinBox* chapter_;
  std::optional<int> accepted_;
};

class CPlayChapterInTitleDlg : public CDvdDialogFrame {
 public:
  CPlayChapterInTitleDlg(int title, int chapter, int titles, std::function<int(int)> chaptersOf,
                         QWidget* parent = nullptr);
  int title() const;
  int chapter() const;
  QSpinBox* titleEdit() const { return title_; }
  QSpinBox* chapterEdit() const { return chapter_; }

 protected:
  QString Check() const override;
  void Capture() override { accepted_ = {title(), chapter()}; }

 private:
  int titles_;
  std::optional<std::pair<int, int>> accepted_;
  std::function<int(int)> chaptersOf_;
  QSpinBox* title_;
  QSpinBox* chapter_;
};

class CPlayAtTimeDlg : public CDvdDialogFrame {
 public:
  // Opens on `current`; `titleSeconds` is the title's length (0: unknown).
  CPlayAtTimeDlg(DvdTimeCode current, int titleSeconds, QWidget* parent = nullptr);
  // The edited hours, minutes and seconds with the frames as they came.
  DvdTimeCode time() const;
  QSpinBox* hoursEdit() const { return hours_; }
  QSpinBox* minutesEdit() const { return minutes_; }
  QSpinBox* secondsEdit() const { return seconds_; }

 protected:
  QString Check() const override;
  void Capture() override { accepted_ = time(); }

 private:
  DvdTimeCode current_;
  std::optional<DvdTimeCode> accepted_;
  int titleSeconds_;
  QSpinBox* hours_;
  QSpinBox* minutes_;
  QSpinBox* seconds_;
};

// Modal runs: the choice, or nothing when the user cancelled.
std::optional<int> AskChapter(QWidget* parent, int chapter, int chapters);
std::optional<std::pair<int, int>> AskTitleAndChapter(QWidget* parent, int title, int chapter, int titles,
                                                      std::function<int(int)> chaptersOf);
std::optional<DvdTimeCode> AskTime(QWidget* parent, DvdTimeCode current, int titleSeconds);

}  // namespace solvanta
