/*
 * Tests how the stored associations and the desktop's defaults are kept in step, with a real store
 * file in a temporary folder and a desktop in memory. Apply and Restore change both sides, Read
 * reports what is in force, and the tests then look at the file and the desktop's maps separately.
 * Much depends on order: a backup must be on disk before a default changes, and a store that can't
 * be read or written must leave the defaults as they were.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <thread>

#include "filetypes/file_type_associations.h"
#include "filetypes/registry_tree.h"
#include "filetypes/tests/fake_desktop.h"

namespace solvanta {
namespace {

const QString kProgram = "/opt/solvanta/solvanta";

size_t Row(const char* extension) {
  for (size_t i = 0; i < FileTypeTable.size(); ++i) {
    if (QString(FileTypeTable[i].extension) == extension) return i;
  }
  // An unknown extension gives the table's size, one past the last index, so callers must pass
  // extensions from the table.
  return FileTypeTable.size();
}

FileTypeChecks Checked(std::initializer_list<const char*> extensions) {
  FileTypeChecks checks{};
  for (const char* e : extensions) checks[Row(e)] = true;
  return checks;
}

class FileTypeAssociationsTest : public ::testing::Test {
 protected:
  // The folder "data" doesn't exist at first, so the first change has to create it. Some tests put
  // something else in its place beforehand.
  QString StorePath() const { return dir_.filePath("data/file-types.json"); }
  QByteArray StoreBytes() const {
    QFile file(StorePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  CRegistryTree Store() const {
    CRegistryTree tree;
    tree.Parse(StoreBytes());
    return tree;
  }

  QTemporaryDir dir_;
  testing::CFakeDesktop desktop_;
  // Must stay below dir_ and desktop_: members are initialised in the order of declaration, and
  // this one uses both.
  CFileTypeAssociations associations_{StorePath(), desktop_};
};

TEST_F(FileTypeAssociationsTest, TakesTheTypeOverOnlyAfterItsBackupIsStored) {
  desktop_.defaults["audio/mpeg"] = "other.desktop";
  std::optional<QString> storedBackup;
  // Reads the file from disk at the moment the desktop is about to change. Had the store been
  // written afterwards, no backup would be found.
  desktop_.beforeSetDefault = [&](const QString&) { storedBackup = Store().ReadValue(".mp3", "Backup type"); };

  EXPECT_TRUE(associations_.Apply(Checked({".mp3"}), kProgram).isEmpty());
  EXPECT_EQ(storedBackup, "other.desktop");
  EXPECT_EQ(desktop_.defaults["audio/mpeg"], "solvanta.desktop");
  EXPECT_EQ(Store().ReadValue(".mp3", ""), "Solvanta+");
  EXPECT_TRUE(desktop_.entries["solvanta.desktop"].contains("\nMimeType=audio/mpeg;\n"));
  EXPECT_TRUE(associations_.Read()[Row(".mp3")]);

  // Giving the type back to its previous owner is a SetDefault as well, so the hook would run
  // again.
  desktop_.beforeSetDefault = nullptr;
  EXPECT_TRUE(associations_.Apply(Checked({}), kProgram).isEmpty());
  EXPECT_EQ(desktop_.defaults["audio/mpeg"], "other.desktop");
  // With no type left, the whole MimeType line goes and not just its contents.
  EXPECT_FALSE(desktop_.entries["solvanta.desktop"].contains("MimeType"));
  EXPECT_FALSE(associations_.Read()[Row(".mp3")]);
}

TEST_F(FileTypeAssociationsTest, TypeWithoutPreviousOwnerIsTakenAndReleased) {
  // Covers two cases without an earlier owner: .ogm has a MIME type and changes the desktop, while
  // .m2v has none and can be remembered in the store alone.
  associations_.Apply(Checked({".ogm", ".m2v"}), kProgram);
  EXPECT_EQ(desktop_.defaults["video/x-ogm+ogg"], "solvanta.desktop");
  EXPECT_EQ(Store().ReadValue(".m2v", ""), "Solvanta+") << "no MIME type: kept in the store only";
  EXPECT_TRUE(associations_.Read()[Row(".m2v")]);

  EXPECT_TRUE(associations_.Restore(kProgram).isEmpty());
  EXPECT_EQ(desktop_.defaults.count("video/x-ogm+ogg"), 0u);
  EXPECT_FALSE(Store().KeyExists(".ogm"));
  EXPECT_FALSE(Store().KeyExists(".m2v"));
}

TEST_F(FileTypeAssociationsTest, ExtensionsSharingAMimeTypeFollowAnyCheckedBox) {
  desktop_.defaults["video/mpeg"] = "other.desktop";
  associations_.Apply(Checked({".mpeg"}), kProgram);
  EXPECT_EQ(desktop_.defaults["video/mpeg"], "solvanta.desktop");
  const FileTypeChecks shown = associations_.Read();
  // Only .mpeg was checked, but the desktop has one default for video/mpeg, so both boxes must
  // show it.
  EXPECT_TRUE(shown[Row(".mpg")]);
  EXPECT_TRUE(shown[Row(".mpeg")]);

  // Moving the check from one extension to the other keeps the shared type. It goes back only when
  // neither is checked.
  associations_.Apply(Checked({".mpg"}), kProgram);
  EXPECT_EQ(desktop_.defaults["video/mpeg"], "solvanta.desktop");
  associations_.Apply(Checked({}), kProgram);
  EXPECT_EQ(desktop_.defaults["video/mpeg"], "other.desktop");
}

TEST_F(FileTypeAssociationsTest, ChoiceTheUserMadeOnTheDesktopSinceIsRespected) {
  desktop_.defaults["audio/mpeg"] = "other.desktop";
  associations_.Apply(Checked({".mp3"}), kProgram);
  // Changes the desktop behind the store's back. The store still names the player, so Read and
  // Restore must go by the desktop's current default here.
  desktop_.defaults["audio/mpeg"] = "third.desktop";
  EXPECT_FALSE(associations_.Read()[Row(".mp3")]);
  associations_.Restore(kProgram);
  EXPECT_EQ(desktop_.defaults["audio/mpeg"], "third.desktop");
}

TEST_F(FileTypeAssociationsTest, PreviousOwnerNoLongerInstalledLeavesTheTypeWithoutDefault) {
  desktop_.defaults["audio/mpeg"] = "gone.desktop";
  desktop_.installed.insert("gone.desktop");
  associations_.Apply(Checked({".mp3"}), kProgram);
  // From here on the desktop refuses this id as a default. That must not count as a failure, and
  // the player must not stay the default either.
  desktop_.installed.erase("gone.desktop");
  EXPECT_TRUE(associations_.Restore(kProgram).isEmpty());
  EXPECT_EQ(desktop_.defaults.count("audio/mpeg"), 0u);
}

TEST_F(FileTypeAssociationsTest, ReadAndRepeatedRestoreWriteNothing) {
  associations_.Read();
  EXPECT_FALSE(QFile::exists(StorePath()));
  EXPECT_EQ(desktop_.writes, 0);

  desktop_.defaults["audio/mpeg"] = "other.desktop";
  // Mixes a type with a previous owner and others without one, so the repeated restore is tried on
  // different kinds of leftovers.
  associations_.Apply(Checked({".mp3", ".ogm", ".dat"}), kProgram);
  associations_.Restore(kProgram);
  const QByteArray once = StoreBytes();
  const int writes = desktop_.writes;
  EXPECT_TRUE(associations_.Restore(kProgram).isEmpty());
  EXPECT_EQ(StoreBytes(), once);
  // The counter includes removals that change nothing, so the second restore must not even try
  // one.
  EXPECT_EQ(desktop_.writes, writes);
}

TEST_F(FileTypeAssociationsTest, UnreadableStoreIsLeftAloneAndTheDesktopUntouched) {
  ASSERT_TRUE(QDir().mkpath(dir_.filePath("data")));
  QFile file(StorePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{ not a store");
  file.close();
  desktop_.defaults["audio/mpeg"] = "other.desktop";

  // The failure names the store file, not an extension, because the change stops before any
  // extension is handled. Writing a new store here would destroy whatever the old one held.
  EXPECT_EQ(associations_.Apply(Checked({".mp3"}), kProgram), QStringList{StorePath()});
  EXPECT_EQ(StoreBytes(), "{ not a store");
  EXPECT_EQ(desktop_.defaults["audio/mpeg"], "other.desktop");
  EXPECT_EQ(desktop_.writes, 0);
}

TEST_F(FileTypeAssociationsTest, StoreThatCannotBeWrittenKeepsTheDesktopDefault) {
  QFile blocker(dir_.filePath("data"));  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  desktop_.defaults["audio/mpeg"] = "other.desktop";
  EXPECT_FALSE(associations_.Apply(Checked({".mp3"}), kProgram).isEmpty());
  EXPECT_EQ(desktop_.defaults["audio/mpeg"], "other.desktop");
}

TEST_F(FileTypeAssociationsTest, ChangeWaitsForAnotherProcessHoldingTheStore) {
  // The lock file lies beside the store, so its folder must exist before the lock can be taken.
  ASSERT_TRUE(QDir().mkpath(dir_.filePath("data")));
  QLockFile other(StorePath() + ".lock");
  ASSERT_TRUE(other.lock());
  QElapsedTimer timer;
  timer.start();
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.unlock();
  });
  const WriteFailures failures = associations_.Apply(Checked({".mp3"}), kProgram);
  // The thread uses the lock and must have ended before the lock goes out of scope.
  release.join();
  EXPECT_TRUE(failures.isEmpty());
  // The timer started before the thread began its sleep of 300 ms, so a shorter time would mean
  // that the change didn't wait.
  EXPECT_GE(timer.elapsed(), 300);
  EXPECT_EQ(Store().ReadValue(".mp3", ""), "Solvanta+");
}

TEST_F(FileTypeAssociationsTest, RefusedDesktopWritesAreReported) {
  desktop_.refuseWrites = true;
  const WriteFailures failures = associations_.Apply(Checked({".mp3"}), kProgram);
  // A default that couldn't be set is reported by its MIME type, and an entry that couldn't be
  // written by its desktop id.
  EXPECT_TRUE(failures.contains("audio/mpeg")) << failures.join(", ").toStdString();
  EXPECT_TRUE(failures.contains("solvanta.desktop")) << failures.join(", ").toStdString();
}

}  // namespace
}  // namespace solvanta
