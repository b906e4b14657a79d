/*
 * Shows the playlist in a table and turns button clicks into calls on the shared PlaylistModel,
 * which holds the entries and does the playing and the file reading and writing. Questions and
 * messages go through the replaceable functions in prompts_, so the handlers can run without real
 * dialogs. A handler typically asks for a path or reads the selection, stops if there is none,
 * calls the model and reports the outcome. Closing or playing just hides the window, so the same
 * dialog can be shown again.
 */
#include "player/playlist/playlist_dlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "player/playlist/file_searcher.h"
#include "player/playlist/playlist_model.h"
#include "player/shell/dialog_units.h"

namespace solvanta {
namespace {

// The window's size in dialog units, and the list column's width in pixels.
constexpr int kWidthDlu = 258;
constexpr int kHeightDlu = 217;
constexpr int kColumnWidth = 500;

const QString kPlaylistFilter = QStringLiteral("M3U Playlist (*.m3u *.m3u8)");

// One entry of the file chooser's type list. The description is what the user reads, even where it
// names patterns itself; the patterns are what the chooser matches.
struct MediaFilter {
  const char* description;
  const char* patterns;
};

constexpr MediaFilter kMediaFilters[] = {
    {"Media Files (all types)",
     "*.ifo *.asf *.wma *.wmv *.avi *.qt *.mov *.mpg *.mpeg *.m1v *.dat *.wav *.mpa *.mp2 *.mp3 *.au "
     "*.aif *.aiff *.snd *.mid *.midi *.rmi *.jpg *.bmp *.gif *.tga *.jpeg"},
    {"Video DVD (*.ifo)", "*.ifo"},
    {"Windows Media Files (*.asf;*.wma;*.wmv)", "*.asf *.wma *.wmv"},
    {"Video Files (*.avi;*.qt;*.mov;*.mpg;*.mpeg;*.m1v;*.dat)", "*.avi *.qt *.mov *.mpg *.mpeg *.m1v *.dat"},
    {"Audio files (*.wav;*.mpa;*.mp2;*.mp3;*.au;*.aif;*.aiff;*.snd)",
     "*.wav *.mpa *.mp2 *.mp3 *.au *.aif *.aiff *.snd"},
    {"MIDI Files (*.mid;*.midi;*.rmi)", "*.mid *.midi *.rmi"},
    {"Image Files (*.jpg;*.bmp;*.gif;*.tga)", "*.jpg *.bmp *.gif *.tga *.jpeg"},
    // Names need no dot here to be files.
    {"Any Files (*.*)", "*"},
};

// Shows the wait cursor for the length of a scope. Qt keeps override cursors on a stack, so each
// one set needs exactly one restore; a copy would restore twice, hence the deleted copy
// operations.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The standard dialogs behind the prompts. A cancelled file or folder chooser returns an empty
// result, which the handlers test for.
PlaylistPrompts DefaultPrompts() {
  PlaylistPrompts p;
  p.chooseMediaFiles = [](QWidget* parent) {
    const QStringList filters = MediaFileFilters();
    // Preselects the first filter, the one for media files of every listed type.
    QString selected = filters.front();
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Open Media File..."), QString(),
                                         filters.join(QStringLiteral(";;")), &selected,
                                         QFileDialog::HideNameFilterDetails);
  };
  p.choosePlaylistToOpen = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Load Playlist"), QString(), kPlaylistFilter);
  };
  p.choosePlaylistToSave = [](QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Playlist"), QString(), kPlaylistFilter);
  };
  p.chooseFolder = [](QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Search media files in the folder you choose"),
                                             QString(), QFileDialog::ShowDirsOnly);
  };
  p.askLocation = [](QWidget* parent) -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, QStringLiteral("Input a URL to open here"),
                                               QStringLiteral("For example: http://www.example.com/music/song.mp3"),
                                               QLineEdit::Normal, QString(), &ok);
    // Keeps Cancel apart from OK on an empty field: the first gives no value, the second an empty
    // string.
    if (!ok) return std::nullopt;
    return text;
  };
  p.showMessage = [](QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
  };
  return p;
}

}  // namespace

QStringList MediaFileFilters() {
  QStringList filters;
  for (const MediaFilter& f : kMediaFilters) {
    // Gives, for example, "Video DVD (*.ifo) (*.ifo)". Qt takes the last parentheses as the
    // patterns, and the chooser's HideNameFilterDetails option removes them from view.
    filters.append(QStringLiteral("%1 (%2)").arg(QLatin1String(f.description), QLatin1String(f.patterns)));
  }
  return filters;
}

// Builds the controls and their layout by hand. The model is used but not owned, so it has to
// outlive the dialog. Controls get their number as object name, which is how button() finds them
// later.
CPlaylistDlg::CPlaylistDlg(PlaylistModel& model, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(DefaultPrompts()) {
  setWindowTitle(QStringLiteral("Playlist"));
  setModal(false);

  list_ = new QTableView(this);
  list_->setObjectName(QString::number(kList));
  list_->setModel(&model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(true);
  list_->setWordWrap(false);
  list_->verticalHeader()->hide();
  // Rows as tight as a list's, not a spreadsheet's.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->setColumnWidth(0, kColumnWidth);
  // Mouse events of a table go to its viewport, so a filter on the view itself would miss the
  // double click.
  list_->viewport()->installEventFilter(this);

  auto makeButton = [this](ControlId id, const char* caption, void (CPlaylistDlg::*handler)()) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::number(id));
    // Buttons in a QDialog are auto-default, and the focused one would take over the Enter key.
    // With this off, Enter stays with Play, which is made the default below.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  QPushButton* play = makeButton(kPlay, "&Play", &CPlaylistDlg::OnPlay);
  play->setDefault(true);
  // Hiding keeps the dialog object and its selection. The handler parameter accepts QWidget::hide
  // because a pointer to a base class method converts to one of the derived class.
  QPushButton* close = makeButton(kClose, "&Close", &QWidget::hide);

  randomize_ = new QCheckBox(QStringLiteral("Ra&ndomize"), this);
  randomize_->setObjectName(QString::number(kRandomize));
  // Set before the connections are made, so that showing the model's state does not write it back.
  randomize_->setChecked(model_.randomPlay());
  connect(randomize_, &QCheckBox::toggled, &model_, &PlaylistModel::setRandomPlay);
  // Together with the line above this ties box and model in both directions. It does not go round
  // in circles, because setChecked emits toggled just when the state really changes.
  connect(&model_, &PlaylistModel::randomPlayChanged, randomize_, &QCheckBox::setChecked);

  auto* listBox = new QGroupBox(QStringLiteral("Playlist"), this);
  auto* listButtons = new QVBoxLayout(listBox);
  listButtons->addWidget(play);
  listButtons->addWidget(makeButton(kRemove, "Remo&ve", &CPlaylistDlg::OnRemove));
  listButtons->addWidget(makeButton(kClearAll, "Clea&r All", &CPlaylistDlg::OnClearAll));
  listButtons->addWidget(makeButton(kLoadList, "&Load List", &CPlaylistDlg::OnLoadList));
  listButtons->addWidget(makeButton(kAddList, "Add Lis&t", &CPlaylistDlg::OnAddList));
  listButtons->addWidget(makeButton(kSaveList, "&Save List", &CPlaylistDlg::OnSaveList));
  listButtons->addWidget(randomize_);

  auto* addBox = new QGroupBox(QStringLiteral("Add"), this);
  auto* addButtons = new QVBoxLayout(addBox);
  addButtons->addWidget(makeButton(kAddFiles, "Add &Files", &CPlaylistDlg::OnAddFiles));
  addButtons->addWidget(makeButton(kAddLocation, "Add Loc&ation", &CPlaylistDlg::OnAddLocation));
  addButtons->addWidget(makeButton(kSearchFiles, "S&earch Files", &CPlaylistDlg::OnSearchFiles));

  auto* side = new QVBoxLayout;
  side->addWidget(listBox);
  side->addWidget(addBox);
  side->addStretch(1);
  side->addWidget(close);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(side);

  // Uses the dialog-unit size, which follows the font, but in either direction no less than the
  // layout needs, so large fonts do not squeeze the buttons.
  resize(DialogUnits(font()).Size(kWidthDlu, kHeightDlu).expandedTo(minimumSizeHint()));
}

// Replaces just the functions that are set; an empty one leaves the present function in place. The
// handlers can therefore call any prompt without testing it first.
void CPlaylistDlg::SetPrompts(const PlaylistPrompts& prompts) {
  if (prompts.chooseMediaFiles) prompts_.chooseMediaFiles = prompts.chooseMediaFiles;
  if (prompts.choosePlaylistToOpen) prompts_.choosePlaylistToOpen = prompts.choosePlaylistToOpen;
  if (prompts.choosePlaylistToSave) prompts_.choosePlaylistToSave = prompts.choosePlaylistToSave;
  if (prompts.chooseFolder) prompts_.chooseFolder = prompts.chooseFolder;
  if (prompts.askLocation) prompts_.askLocation = prompts.askLocation;
  if (prompts.showMessage) prompts_.showMessage = prompts.showMessage;
}

QAbstractButton* CPlaylistDlg::button(ControlId id) const {
  // Null when no button has that number, which includes kList: the table carries its number as a
  // name but is not a button.
  return findChild<QAbstractButton*>(QString::number(id));
}

std::vector<int> CPlaylistDlg::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // The selection model gives rows in no promised order, often that of the clicks. Sorting makes
  // front() the topmost selected row, which OnPlay and OnListDoubleClick depend on.
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool CPlaylistDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) OnListDoubleClick();
  // The event is not consumed here, so the table still handles the double click in its usual way.
  return QDialog::eventFilter(watched, event);
}

// Plays the topmost selected row, or the first entry when nothing is selected: rows 5 and 2
// selected give 2. With an empty list it does no more than hide the window.
void CPlaylistDlg::OnPlay() {
  if (!model_.isEmpty()) {
    const std::vector<int> rows = SelectedRows();
    const int index = rows.empty() ? 0 : rows.front();
    model_.setPlaylistIndex(index);
    model_.PlayIndex(index);
  }
  hide();
}

// Differs from OnPlay in two ways: it asks for a selection instead of falling back to the first
// entry, and it leaves the window open.
void CPlaylistDlg::OnListDoubleClick() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) {
    prompts_.showMessage(this, QStringLiteral("Please select items!"));
    return;
  }
  // Only one entry can be opened at a time: the first of the selection.
  model_.setPlaylistIndex(rows.front());
  model_.PlayIndex(rows.front());
}

void CPlaylistDlg::OnRemove() {
  std::vector<int> rows = SelectedRows();
  if (rows.empty()) {
    prompts_.showMessage(this, QStringLiteral("Please select items!"));
    return;
  }
  // The rows are passed on in ascending order and given away, so they must not be used after this
  // call.
  model_.RemoveRows(std::move(rows));
}

void CPlaylistDlg::OnAddFiles() { model_.Append(prompts_.chooseMediaFiles(this)); }

void CPlaylistDlg::OnAddLocation() {
  const std::optional<QString> location = prompts_.askLocation(this);
  // An empty location would open nothing but the file chooser later.
  if (location && !location->trimmed().isEmpty()) model_.Append(*location);
}

void CPlaylistDlg::OnLoadList() {
  const QString path = prompts_.choosePlaylistToOpen(this);
  if (path.isEmpty()) return;
  const PlaylistFileResult result = model_.LoadPlaylistFile(path);
  ShowFileResult(result.error, result.notes);
}

void CPlaylistDlg::OnAddList() {
  const QString path = prompts_.choosePlaylistToOpen(this);
  if (path.isEmpty()) return;
  // Follows the same steps as OnLoadList, but through the model's ReadPlaylistFile instead of
  // LoadPlaylistFile.
  const PlaylistFileResult result = model_.ReadPlaylistFile(path);
  ShowFileResult(result.error, result.notes);
}

void CPlaylistDlg::OnSaveList() {
  const QString path = prompts_.choosePlaylistToSave(this);
  if (path.isEmpty()) return;
  const PlaylistFileResult result = model_.WritePlaylistFile(path);
  ShowFileResult(result.error, result.notes);
}

// Runs the walk on the calling thread, so the window does not respond until it ends. The entries
// are added in one call afterwards, and a failed search adds nothing.
void CPlaylistDlg::OnSearchFiles() {
  const QString folder = prompts_.chooseFolder(this);
  if (folder.isEmpty()) return;
  CFileSearcher searcher(CFileSearcher::kMediaFiles);
  std::vector<std::string> found;
  bool walked = false;
  {
    // The inner block ends the wait cursor before a message box can appear.
    const WaitCursor wait;
    // The searcher works on file names as raw bytes. encodeName and decodeName convert to and from
    // Qt strings by the same rule, for the found paths as well as the error text.
    walked = searcher.Search(QFile::encodeName(folder).toStdString(), found);
  }
  if (!walked) {
    prompts_.showMessage(this, QFile::decodeName(QByteArray::fromStdString(searcher.LastError())));
    return;
  }
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(found.size()));
  for (const std::string& path : found) entries.append(QFile::decodeName(QByteArray::fromStdString(path)));
  model_.Append(entries);
}

void CPlaylistDlg::OnClearAll() { model_.Clear(); }

// Shows at most one message: the error, followed by the notes after a blank line if there are any,
// or the notes alone. When both are empty the user sees nothing.
void CPlaylistDlg::ShowFileResult(const QString& error, const QString& notes) {
  if (!error.isEmpty()) {
    prompts_.showMessage(this, notes.isEmpty() ? error : error + QStringLiteral("\n\n") + notes);
  } else if (!notes.isEmpty()) {
    prompts_.showMessage(this, notes);
  }
}

}  // namespace solvanta
