// The file types against the real desktop mechanism (GIO, mimeapps.list,
// desktop entries) in a private HOME and XDG folders: the dialog through
// its driver program, typerestore, and the gio and desktop-file-validate
// tools.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <map>

#include "filetypes/registry_tree.h"

namespace solvanta {
namespace {

struct ProcessResult {
  // Stays -1 when the program can't be started, crashes or runs out of time, so such a run can't
  // pass for a regular exit code.
  int code = -1;
  QString out;
  QString err;
};

class DesktopIntegrationTest : public ::testing::Test {
 protected:
  // Builds a small desktop of its own under the temporary folder and points the child processes at
  // it, so that the tests neither read nor change the user's real associations.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char* dir : {"home", "runtime", "data/applications", "config", "sys", "sysconfig"}) {
      ASSERT_TRUE(QDir().mkpath(Path(dir)));
    }
    // The system's MIME database without the system's applications.
    ASSERT_TRUE(QFile::link("/usr/share/mime", Path("sys/mime")));
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", Path("home"));
    env_.insert("XDG_DATA_HOME", Path("data"));
    env_.insert("XDG_CONFIG_HOME", Path("config"));
    // Holds nothing but the link to the MIME database, so no application installed on the machine
    // can turn up as a default.
    env_.insert("XDG_DATA_DIRS", Path("sys"));
    env_.insert("XDG_CONFIG_DIRS", Path("sysconfig"));
    // The runtime folder is expected to be accessible to its owner alone.
    QFile(Path("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.insert("XDG_RUNTIME_DIR", Path("runtime"));
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    // With a desktop name set, GIO would also look at that desktop's own mimeapps lists. Removing
    // the bus address keeps the child processes from being pointed at the user's session.
    env_.remove("XDG_CURRENT_DESKTOP");
    env_.remove("DBUS_SESSION_BUS_ADDRESS");

    // A previous owner of .mp3, and entries of other programs that must survive.
    Write("data/applications/other.desktop",
          "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\n");
    // The viewer and editor named here have no desktop entries. Their lines only have to survive
    // when the file is rewritten.
    Write("config/mimeapps.list",
          "[Default Applications]\naudio/mpeg=other.desktop\nimage/png=viewer.desktop\n\n"
          "[Added Associations]\ntext/plain=editor.desktop;\n");
    // Marks the first run as past, so the dialog shows the stored state. A test that wants the
    // first run empties this file.
    Write("settings.ini", "[Setup]\nbFirst=1\n");
    // The folder name is full of characters special to shells and desktop entries, so tests that
    // open a file or read the command also cover quoting.
    player_ = MakePlayer("prog dir $HOME `x` \"q\" 'a' \\b");
  }

  // The player: a script that writes the arguments it was given, one a line.
  QString MakePlayer(const QString& folder) {
    const QString dir = Path(folder);
    EXPECT_TRUE(QDir().mkpath(dir));
    const QString program = dir + "/solvanta";
    // QString::arg replaces the numbered %1 with the output path and leaves %s for printf. The
    // redirection truncates the file, so it holds the arguments of the latest call, and one
    // argument with blanks stays on one line.
    Write(program, QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                       .arg(Path("opened.txt"))
                       .toUtf8());
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
  }

  QString Path(const QString& relative) const { return root_.filePath(relative); }
  void Write(const QString& relative, const QByteArray& bytes) {
    // MakePlayer passes an absolute path, while the tests name files relative to the private root.
    QFile file(QDir::isAbsolutePath(relative) ? relative : Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read(const QString& relative) const {
    QFile file(Path(relative));
    // A missing file reads as empty, which lets a test poll for output that isn't there yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  ProcessResult Start(const QString& program, const QStringList& arguments, const QString& workingDir = QString()) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(workingDir.isEmpty() ? Path("home") : workingDir);
    process.start(program, arguments);
    ProcessResult run;
    // Also false for a program that couldn't be started. After a timeout the QProcess destructor
    // ends the child, so it can't run on into the next step.
    if (!process.waitForFinished(30000)) return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The driver prints a line even when no box is checked; trimming turns that into an empty
    // string.
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }
  ProcessResult Dialog(QStringList arguments) {
    // The player is read at each call, so a test can replace player_ and run the dialog again for
    // the new program.
    arguments << "--settings" << Path("settings.ini") << "--program" << player_;
    return Start(FILETYPES_DIALOG_DRIVER, arguments);
  }
  ProcessResult Typerestore(const QString& program = TYPERESTORE_PROGRAM) { return Start(program, {}); }
  // The application `gio mime` names as default for `mimeType`, or empty.
  QString DefaultFor(const QString& mimeType) {
    // With a default, the first line ends in a colon, a blank and the desktop id, and the text
    // after that colon is returned. A first line of another form means that there is no default.
    const QString first = Start("gio", {"mime", mimeType}).out.section('\n', 0, 0);
    return first.startsWith("Default application") ? first.section(": ", 1) : QString();
  }
  CRegistryTree Store() const {
    CRegistryTree tree;
    // If the store is missing or malformed, Parse fails and leaves the tree empty, so lookups find
    // nothing.
    tree.Parse(Read("data/Kestrelvan/Solvanta/file-types.json"));
    return tree;
  }
  // Every file below the private root, by path, with its bytes.
  std::map<QString, QByteArray> Snapshot() const {
    std::map<QString, QByteArray> files;
    QDirIterator it(root_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.contains("/sys/mime")) continue;
      QFile file(path);
      // The marker keeps an unreadable file distinct from an empty one when two snapshots are
      // compared.
      files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    return files;
  }

  QTemporaryDir root_;
  QProcessEnvironment env_;
  QString player_;
};

TEST_F(DesktopIntegrationTest, FirstRunShowsEveryBoxCheckedAndOkTakesThemOver) {
  Write("settings.ini", "");
  const ProcessResult run = Dialog({"--ok"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  // Splitting an empty line still gives one element, so the count is reached only with one name
  // for each of the 32 boxes.
  EXPECT_EQ(run.out.split(' ').size(), 32) << run.out.toStdString();
  EXPECT_EQ(QSettings(Path("settings.ini"), QSettings::IniFormat).value("Setup/bFirst").toInt(), 1);
  for (const char* type : {"audio/mpeg", "video/mpeg", "image/jpeg", "video/x-ogm+ogg"}) {
    EXPECT_EQ(DefaultFor(type), "solvanta.desktop") << type;
  }
  EXPECT_EQ(Store().ReadValue(".m2v", ""), "Solvanta+") << "no MIME type: in the store only";
}

TEST_F(DesktopIntegrationTest, OkTakesMp3OverAndUncheckingGivesItBack) {
  const ProcessResult shown = Dialog({"--check", ".mp3", "--ok"});
  ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
  EXPECT_EQ(shown.out, "") << "not the first run: nothing checked yet";
  EXPECT_EQ(DefaultFor("audio/mpeg"), "solvanta.desktop");
  // On the desktop the backup is the id of the previous desktop entry, which is what must be set
  // again later.
  EXPECT_EQ(Store().ReadValue(".mp3", "Backup type"), "other.desktop");
  const QByteArray list = Read("config/mimeapps.list");
  EXPECT_TRUE(list.contains("image/png=viewer.desktop")) << list.constData();
  EXPECT_TRUE(list.contains("text/plain=editor.desktop;")) << list.constData();

  const ProcessResult back = Dialog({"--uncheck", ".mp3", "--ok"});
  ASSERT_EQ(back.code, 0) << back.err.toStdString();
  EXPECT_EQ(back.out, ".mp3");
  EXPECT_EQ(DefaultFor("audio/mpeg"), "other.desktop");
  EXPECT_TRUE(Read("config/mimeapps.list").contains("image/png=viewer.desktop"));
}

TEST_F(DesktopIntegrationTest, CancelLeavesEveryFileByteIdentical) {
  // Creates the store, the entry and the defaults first, so the snapshot holds files that a
  // cancelled dialog could wrongly change.
  ASSERT_EQ(Dialog({"--check", ".mp3", "--check", ".ogm", "--ok"}).code, 0);
  const auto before = Snapshot();
  const ProcessResult run = Dialog({"--uncheck", ".mp3", "--check", ".wav", "--check", ".jpg", "--cancel"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  // The driver lists the boxes before it applies its own changes, so this is the state from the
  // first run of the dialog.
  EXPECT_EQ(run.out, ".mp3 .ogm");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DesktopIntegrationTest, ProgramPathThatNeedsQuotingReceivesTheFileIntact) {
  // The file name carries what looks like a field code, a bare percent sign and a shell parameter.
  // It must arrive as one unchanged argument.
  const QString song = Path("a song %u 100% $1.mp3");
  Write(song, "ID3");
  // Blanks, quotes, '$', '`' and '\\'; then '%' as well, which GIO only
  // accepts through the link beside the store.
  for (const char* folder : {"prog dir $HOME `x` \"q\" 'a' \\b", "prog %f %% dir $HOME \"q\" \\b"}) {
    SCOPED_TRACE(folder);
    player_ = MakePlayer(folder);
    // The second round must not find the output of the first, or the wait below would end too
    // early.
    QFile::remove(Path("opened.txt"));
    ASSERT_EQ(Dialog({"--check", ".mp3", "--ok"}).code, 0);
    const ProcessResult validate = Start("desktop-file-validate", {Path("data/applications/solvanta.desktop")});
    EXPECT_EQ(validate.code, 0) << validate.out.toStdString() << validate.err.toStdString();

    const ProcessResult open = Start("gio", {"open", song});
    ASSERT_EQ(open.code, 0) << open.err.toStdString();
    // The open command can return before the player has written its file, so this waits up to 100
    // times 50 ms, that is 5 seconds.
    for (int i = 0; i < 100 && Read("opened.txt").isEmpty(); ++i) QThread::msleep(50);
    EXPECT_EQ(QString::fromUtf8(Read("opened.txt")), song + "\n");
  }
}

TEST_F(DesktopIntegrationTest, TyperestoreGivesBackWhatThePlayerTookAndIsIdempotent) {
  ASSERT_EQ(Dialog({"--check", ".mp3", "--check", ".ogm", "--ok"}).code, 0);
  ASSERT_TRUE(Store().KeyExists(".ogm"));
  ASSERT_EQ(DefaultFor("video/x-ogm+ogg"), "solvanta.desktop");

  // An installed copy with its player beside it, started through a link
  // from another folder: it finds the player beside its real self.
  const QString installed = MakePlayer("install dir");
  const QString restorer = Path("install dir/typerestore");
  // A copy, not a link, so that the restorer's real folder is the one with the new player. The
  // link made below must be resolved to reach it.
  ASSERT_TRUE(QFile::copy(TYPERESTORE_PROGRAM, restorer));
  ASSERT_TRUE(QDir().mkpath(Path("links")));
  ASSERT_TRUE(QFile::link(restorer, Path("links/typerestore")));
  const ProcessResult first = Typerestore(Path("links/typerestore"));
  EXPECT_EQ(first.code, 0) << first.err.toStdString();
  EXPECT_EQ(DefaultFor("audio/mpeg"), "other.desktop");
  // Nothing owned .ogm before, so giving it back leaves no default and removes its key from the
  // store.
  EXPECT_EQ(DefaultFor("video/x-ogm+ogg"), "");
  EXPECT_FALSE(Store().KeyExists(".ogm"));
  // The dialog had registered the first player. The restore moves the command to the one beside
  // the restorer, which shows that the link was followed.
  EXPECT_EQ(Store().ReadValue("Solvanta+\\shell\\open\\command", ""), "\"" + installed + "\" \"%1\"");
  EXPECT_TRUE(Read("data/applications/solvanta.desktop").contains("Exec=\"" + installed.toUtf8() + "\" %f"));

  const auto once = Snapshot();
  // Started directly this time: reaching the same folder without the link must give the same
  // files, byte for byte.
  const ProcessResult second = Typerestore(restorer);
  EXPECT_EQ(second.code, 0) << second.err.toStdString();
  EXPECT_EQ(Snapshot(), once);
}

TEST_F(DesktopIntegrationTest, TyperestoreExitsNonZeroWhenItCannotWrite) {
  // A plain file in place of the folder makes the store impossible to create even for a user whom
  // permissions don't stop.
  Write("data/Kestrelvan", "a file where the store's folder should be");
  const ProcessResult run = Typerestore();
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.contains("could not write")) << run.err.toStdString();
  // With no store written, the desktop's default must still be the one from the set-up.
  EXPECT_EQ(DefaultFor("audio/mpeg"), "other.desktop");
}

}  // namespace
}  // namespace solvanta
