/*
 * Holds the playlist as a list of strings behind a one-column Qt model, and turns M3U files into
 * entries and back. The free functions ReadM3uFile and WriteM3uFile do the file work and report
 * through a result value without touching a model; the model's own file methods call them, and the
 * reading ones apply the entries when `ok` is set. Edits announce themselves to attached views
 * through the begin/end calls around them. Next and Previous first move playlistIndex_, then pass
 * the entry to the host through PlayIndex.
 */
#include "player/playlist/playlist_model.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "player/playlist/m3u.h"

namespace solvanta {
namespace {

// Names shown in the notes about missing files; the rest are counted.
constexpr int kMissingNamesShown = 3;

// The order of the checks matters: a missing path also fails isFile() and isReadable(), so
// existence is tested first to give the fitting message. The file's own error text is used when
// the path itself explains nothing.
QString ReadError(const QString& path, const QFile& file) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("%1 was not found.").arg(path);
  if (info.isDir()) return QStringLiteral("%1 is a folder, not a playlist file.").arg(path);
  if (!info.isFile()) return QStringLiteral("%1 is not a regular file.").arg(path);
  if (!info.isReadable()) return QStringLiteral("Access to %1 was denied.").arg(path);
  // Both texts go into one arg() call, so a path that happens to contain "%2" is not filled in by
  // mistake.
  return QStringLiteral("An error occurred while reading %1: %2.").arg(path, file.errorString());
}

QString Plural(std::size_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

bool IsPlaylistFile(const QString& path) {
  return path.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
         path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

PlaylistFileResult ReadM3uFile(const QString& path) {
  PlaylistFileResult result;
  QFile file(path);
  // Only regular files: reading a pipe or a device could wait for ever.
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    result.error = ReadError(path, file);
    return result;
  }
  // One byte past the cap tells the parser that the file goes on.
  const QByteArray bytes = file.read(static_cast<qint64>(m3u::kMaxFileBytes) + 1);
  if (file.error() != QFileDevice::NoError) {
    result.error = ReadError(path, file);
    return result;
  }
  const QByteArray base = QFile::encodeName(QFileInfo(path).absolutePath());
  // The views borrow the memory of `bytes` and `base`, so both must outlive this call. The base
  // folder is absolute, which keeps relative entries independent of the working directory.
  const m3u::ParseResult parsed =
      m3u::Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                 std::string_view(base.constData(), static_cast<std::size_t>(base.size())));

  QStringList notes;
  QStringList missing;
  for (const std::string& entry : parsed.entries) {
    const QString text = QString::fromStdString(entry);
    // URLs are kept without a check, while a local path must exist at this moment. Folders pass
    // too, since exists() does not ask for a regular file.
    if (!m3u::IsUrl(entry) && !QFileInfo::exists(text)) {
      missing.append(text);
      continue;
    }
    result.entries.append(text);
  }
  if (parsed.cutShort) {
    notes.append(QStringLiteral("Only the first %1 MiB of the file were read.").arg(m3u::kMaxFileBytes >> 20));
  }
  if (parsed.notText) notes.append(Plural(parsed.notText, "line is", "lines are") + QStringLiteral(" not text."));
  if (parsed.tooLong) {
    notes.append(Plural(parsed.tooLong, "line is", "lines are") +
                 QStringLiteral(" longer than %1 bytes.").arg(m3u::kMaxLineBytes));
  }
  if (parsed.overLimit) {
    notes.append(QStringLiteral("Only the first %1 entries were read; %2 more were left out.")
                     .arg(m3u::kMaxEntries)
                     .arg(parsed.overLimit));
  }
  if (!missing.isEmpty()) {
    // With five missing files this gives "5 files were not found:", three names on lines of their
    // own, then "...".
    QString line = Plural(static_cast<std::size_t>(missing.size()), "file was", "files were") +
                   QStringLiteral(" not found:");
    for (qsizetype i = 0; i < std::min<qsizetype>(missing.size(), kMissingNamesShown); ++i) {
      line += QLatin1Char('\n') + missing[i];
    }
    if (missing.size() > kMissingNamesShown) line += QStringLiteral("\n...");
    notes.append(line);
  }
  if (!notes.isEmpty()) {
    result.notes = QStringLiteral("Some lines of %1 were not added.\n").arg(path) + notes.join(QLatin1Char('\n'));
  }
  // An empty file has no rejected lines and so succeeds with no entries. Missing files are sorted
  // out after parsing and do not add to rejected(), so they alone do not make the file unreadable.
  if (result.entries.isEmpty() && parsed.rejected() > 0) {
    result.error = QStringLiteral("%1 is not a playlist: none of its lines names a file or address.").arg(path);
    return result;
  }
  result.ok = true;
  return result;
}

PlaylistFileResult WriteM3uFile(const QString& path, const QStringList& entries) {
  PlaylistFileResult result;
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(entries.size()));
  for (const QString& entry : entries) lines.push_back(entry.toStdString());
  std::size_t skipped = 0;
  const std::string text = m3u::Format(lines, &skipped);

  QSaveFile file(path);
  QString reason;
  // A short write counts as a failure. Without commit() the QSaveFile discards its temporary file
  // when it goes out of scope, and the target stays untouched.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    reason = file.errorString();
  } else if (!file.commit()) {
    // The last step's cause is only in errno (the device's own text is blank).
    reason = QString::fromLocal8Bit(std::strerror(errno));
  }
  if (!reason.isEmpty()) {
    result.error =
        QStringLiteral("%1 could not be saved: %2. A file of that name was left as it was.").arg(path, reason);
    return result;
  }
  // Entries that cannot be written do not fail the save: `ok` is still set and the note gives
  // their number.
  if (skipped) {
    result.notes = Plural(skipped, "entry holds", "entries hold") +
                   QStringLiteral(" a line break and cannot be written to %1; left out.").arg(path);
  }
  result.ok = true;
  return result;
}

// The clock count is cut to its low 32 bits, the part that changes between starts.
PlaylistModel::PlaylistModel(PlaylistHost& host, QObject* parent)
    : QAbstractListModel(parent),
      host_(host),
      random_(static_cast<std::uint32_t>(
          std::chrono::system_clock::now().time_since_epoch().count())) {}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
  // Qt asks for the children of a row through a valid parent; a flat list has none.
  return parent.isValid() ? 0 : count();
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count() || index.column() != 0) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return entries_[index.row()];
  return {};
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) {
    return QStringLiteral("File Name");
  }
  return QAbstractListModel::headerData(section, orientation, role);
}

void PlaylistModel::setRandomPlay(bool on) {
  // Returning on an unchanged value ends the echo when a control both sets this mode and follows
  // its signal.
  if (randomPlay_ == on) return;
  randomPlay_ = on;
  emit randomPlayChanged(on);
}

void PlaylistModel::ToggleLoop() {
  loopPlaylist_ = !loopPlaylist_;
  emit loopPlaylistChanged(loopPlaylist_);
}

bool PlaylistModel::PlayIndex(int n) {
  if (n < 0 || n >= count()) return false;
  host_.OpenEntry(entries_[n]);
  return true;
}

bool PlaylistModel::PlayNext() {
  if (randomPlay_) {
    // The draw is 15 bits whatever the C library's rand() gives, and the
    // product is taken in 64 bits so that long lists cannot overflow it.
    const std::int64_t draw = std::uniform_int_distribution<int>(0, 32767)(random_);
    // Scales the draw to 0..count-1: with 5 entries, 16384 gives 81920 / 32768 = 2 and the highest
    // draw, 32767, gives 4. An empty list gives 0, which PlayIndex refuses.
    playlistIndex_ = static_cast<int>(draw * count() / 32768);
    return PlayIndex(playlistIndex_);
  }
  // The index moves before playing, so with random off the first Next after Replace, which sets
  // the index to 0, plays entry 1.
  if (playlistIndex_ + 1 < count()) return PlayIndex(++playlistIndex_);
  if (loopPlaylist_ && !isEmpty()) {
    playlistIndex_ = 0;
    return PlayIndex(0);
  }
  return false;
}

bool PlaylistModel::PlayPrevious() {
  // Neither random nor loop mode is consulted here: Previous steps back by one and does not wrap
  // to the end.
  if (playlistIndex_ - 1 < 0) {
    playlistIndex_ = 0;
    return false;
  }
  return PlayIndex(--playlistIndex_);
}

void PlaylistModel::Append(const QString& entry) { Append(QStringList{entry}); }

void PlaylistModel::Append(const QStringList& entries) {
  if (entries.isEmpty()) return;
  // Qt wants the first and last new row, both inclusive: adding 2 entries to 3 announces rows 3 to
  // 4. An empty addition would put the last before the first, hence the early return.
  beginInsertRows(QModelIndex(), count(), count() + static_cast<int>(entries.size()) - 1);
  entries_.append(entries);
  endInsertRows();
}

void PlaylistModel::Replace(const QStringList& entries) {
  beginResetModel();
  entries_ = entries;
  // Set before endResetModel(), so that views reacting to the reset already see the new index.
  playlistIndex_ = 0;
  endResetModel();
}

void PlaylistModel::Clear() { Replace({}); }

void PlaylistModel::RemoveRows(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  // Duplicates must go, or the second removal would take the row that moved up: {3, 1, 3} becomes
  // {1, 3}, and row 3 is removed before row 1.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // From the last row back, so earlier removals do not move the later rows.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (*it < 0 || *it >= count()) continue;
    beginRemoveRows(QModelIndex(), *it, *it);
    entries_.removeAt(*it);
    endRemoveRows();
  }
  playlistIndex_ = 0;
}

PlaylistFileResult PlaylistModel::ReadPlaylistFile(const QString& path) {
  PlaylistFileResult result = ReadM3uFile(path);
  if (result.ok) Append(result.entries);
  return result;
}

PlaylistFileResult PlaylistModel::LoadPlaylistFile(const QString& path) {
  PlaylistFileResult result = ReadM3uFile(path);
  if (result.ok) {
    // The host closes its media while the old list is still in place; a failed read reaches
    // neither step.
    host_.CloseMedia();
    Replace(result.entries);
  }
  return result;
}

PlaylistFileResult PlaylistModel::WritePlaylistFile(const QString& path) const {
  return WriteM3uFile(path, entries_);
}

}  // namespace solvanta
