#pragma once
// The player's playlist: entries (file paths and URLs), the current index
// and the random and loop modes, with the Next/Previous rules and M3U files.
// Views follow it as a list model; opening media is left to its host.
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>
#include <vector>

namespace solvanta {

// What the playlist asks of the window that plays its entries.
class PlaylistHost {
 public:
  virtual ~PlaylistHost() = default;
  // Opens `entry` next (the main window's pendingFile and Open command).
  virtual void OpenEntry(const QString& entry) = 0;
  // Closes whatever media is open.
  virtual void CloseMedia() = 0;
};

// The outcome of reading or writing a playlist file. `error` is set when the
// file could not be read or written at all; `notes` says what was left out
// of a file that was read.
struct PlaylistFileResult {
  bool ok = false;
  QString error;
  QString notes;
  QStringList entries;  // reading: the usable entries
};

// True for the names read as playlists rather than media (".m3u", ".m3u8").
bool IsPlaylistFile(const QString& path);

// Reads the entries of an M3U file. Relative entries are taken from the
// file's folder; local files that do not exist are left out and reported.
// A file of lines none of which is usable (binary data) counts as unreadable.
PlaylistFileResult ReadM3uFile(const QString& path);

// Writes `entries` as an M3U file through a temporary file that replaces
// `path` only when everything was written, so a failed save keeps the old file.
PlaylistFileResult WriteM3uFile(const QString& path, const QStringList& entries);

class PlaylistModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit PlaylistModel(PlaylistHost& host, QObject* parent = nullptr);

  // Rows of the single "File Name" column.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  const QStringList& entries() const { return entries_; }
  int count() const { return static_cast<int>(entries_.size()); }
  bool isEmpty() const { return entries_.isEmpty(); }

  int playlistIndex() const { return playlistIndex_; }
  void setPlaylistIndex(int index) { playlistIndex_ = index; }
  bool randomPlay() const { return randomPlay_; }
  void setRandomPlay(bool on);
  bool loopPlaylist() const { return loopPlaylist_; }
  void ToggleLoop();
  // Random play draws from this generator; seeded from the clock at start.
  void SeedRandom(std::uint32_t seed) { random_.seed(seed); }

  // Entry n to the host; false (and nothing done) when n is out of range.
  // The index is the caller's to set.
  bool PlayIndex(int n);
  // Next: a random entry, or the following one (wrapping with loop on);
  // at the end without loop the index stays and nothing plays.
  bool PlayNext();
  // Previous: the entry before; at the start nothing plays and the index is 0.
  bool PlayPrevious();

  void Append(const QString& entry);
  void Append(const QStringList& entries);
  // The list becomes `entries`, the index 0.
  void Replace(const QStringList& entries);
  // Empties the list and sets the index to 0; the open media is untouched.
  void Clear();
  // Removes the given rows (any order, duplicates ignored); the index is 0.
  void RemoveRows(std::vector<int> rows);

  // Appends the entries of an M3U file.
  PlaylistFileResult ReadPlaylistFile(const QString& path);
  // Reads an M3U file into a new list; only when that worked is the open
  // media closed and the list replaced.
  PlaylistFileResult LoadPlaylistFile(const QString& path);
  PlaylistFileResult WritePlaylistFile(const QString& path) const;

 signals:
  void randomPlayChanged(bool on);
  void loopPlaylistChanged(bool on);

 private:
  PlaylistHost& host_;
  QStringList entries_;
  int playlistIndex_ = 0;
  bool randomPlay_ = false;
  bool loopPlaylist_ = false;
  std::mt19937 random_;
};

}  // namespace solvanta
