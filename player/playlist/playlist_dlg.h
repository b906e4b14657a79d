#pragma once
// The modeless "Playlist" window: the entries of the playlist model in one
// "File Name" column, and the buttons that add, remove, load, save and play
// them. The view follows the model, so it never shows rows the list no
// longer has.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QTableView;

namespace solvanta {

class PlaylistModel;

// The questions the dialog asks the user. Each has a default on Qt's own
// dialogs; the main window points askLocation at its URL dialog, and tests
// answer them all without a screen.
struct PlaylistPrompts {
  // Files for Add Files, in the order the chooser gives them; empty if cancelled.
  std::function<QStringList(QWidget* parent)> chooseMediaFiles;
  // A playlist file to read (Load List, Add List); empty if cancelled.
  std::function<QString(QWidget* parent)> choosePlaylistToOpen;
  // A playlist file to write; empty if cancelled.
  std::function<QString(QWidget* parent)> choosePlaylistToSave;
  // A folder to search; empty if cancelled.
  std::function<QString(QWidget* parent)> chooseFolder;
  // The location prompt ("Input a URL to open here"); nullopt if cancelled.
  std::function<std::optional<QString>(QWidget* parent)> askLocation;
  // A message box with the application's name as caption.
  std::function<void(QWidget* parent, const QString& text)> showMessage;
};

// The filter of the media chooser, Qt style: one "description (patterns)"
// per line of the list, the first one selected.
QStringList MediaFileFilters();

class CPlaylistDlg : public QDialog {
 public:
  // Control ids; each control carries its id as its object name.
  enum ControlId : int {
    kPlay = 1,
    kClose = 2,
    kList = 1043,
    kRemove = 1044,
    kAddFiles = 1045,
    kAddLocation = 1046,
    kLoadList = 1047,
    kAddList = 1048,
    kSaveList = 1049,
    kRandomize = 1103,
    kSearchFiles = 1104,
    kClearAll = 1105,
  };

  CPlaylistDlg(PlaylistModel& model, QWidget* parent = nullptr);

  // Replaces the prompts; members left empty keep their defaults.
  void SetPrompts(const PlaylistPrompts& prompts);

  QTableView* list() const { return list_; }
  QAbstractButton* button(ControlId id) const;

  void OnPlay();
  void OnListDoubleClick();
  void OnRemove();
  void OnAddFiles();
  void OnAddLocation();
  void OnLoadList();
  void OnAddList();
  void OnSaveList();
  void OnSearchFiles();
  void OnClearAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Selected rows, lowest first.
  std::vector<int> SelectedRows() const;
  void ShowFileResult(const QString& error, const QString& notes);

  PlaylistModel& model_;
  PlaylistPrompts prompts_;
  QTableView* list_ = nullptr;
  QCheckBox* randomize_ = nullptr;
};

}  // namespace solvanta
