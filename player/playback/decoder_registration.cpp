/*
 * Registers and unregisters decoder modules around the building of a graph by running an outside
 * tool through a ToolRunner. A Register step needs its Unregister partner afterwards, since
 * tornelTakenAway_ carries over what has to be put back. The steps block the calling thread while
 * the tool runs and during the settling wait. With no folder or no tool set, they return at once.
 */
#include "player/playback/decoder_registration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <array>

namespace solvanta {

void ProcessToolRunner::Run(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  // The tool's output is not used; its own children must not hold ours.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, arguments);
  // The limit applies to starting and to finishing separately. With 10000, a stuck tool can hold
  // the caller for about 21 seconds, counting the last wait after kill().
  if (!process.waitForStarted(timeoutMs)) return;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
  }
}

void ProcessToolRunner::Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

// Finds the mark anywhere in the path, so "a.mpg.bak" counts as well.
bool IsMpegVideoPath(const QString& path) {
  const QString lower = path.toLower();
  static const std::array<QString, 5> kMarks = {QStringLiteral(".mpg"), QStringLiteral(".mpeg"),
                                                QStringLiteral(".dat"), QStringLiteral(".m1v"),
                                                QStringLiteral(".m2v")};
  for (const QString& mark : kMarks) {
    if (lower.contains(mark)) return true;
  }
  return false;
}

DecoderRegistration::DecoderRegistration(RegistrationConfig config, ToolRunner& runner)
    : config_(std::move(config)), runner_(runner) {}

bool DecoderRegistration::Enabled() const { return !config_.systemFolder.isEmpty() && !config_.tool.isEmpty(); }

bool DecoderRegistration::Exists(const char* module) const {
  return QFileInfo(QDir(config_.systemFolder).filePath(QString::fromLatin1(module))).isFile();
}

void DecoderRegistration::RunTool(const char* module, bool unregister) {
  QStringList arguments{QStringLiteral("/s")};
  if (unregister) arguments << QStringLiteral("/u");
  arguments << QDir(config_.systemFolder).filePath(QString::fromLatin1(module));
  runner_.Run(config_.tool, arguments, config_.timeoutMs);
}

void DecoderRegistration::RegisterForClip(const QString& path) {
  if (!Enabled() || !IsMpegVideoPath(path)) return;
  if (Exists(kRhq7)) RunTool(kRhq7, false);
  // Tornel.ax goes the other way: it is unregistered for the build, and the flag remembers to
  // bring it back.
  if (Exists(kTornel)) {
    RunTool(kTornel, true);
    tornelTakenAway_ = true;
  }
  if (Exists(kK47102)) RunTool(kK47102, false);
  runner_.Sleep(config_.clipWaitMs);
}

void DecoderRegistration::UnregisterAfterClip(const QString& path) {
  if (!Enabled() || !IsMpegVideoPath(path)) return;
  if (Exists(kRhq7)) RunTool(kRhq7, true);
  if (Exists(kK47102)) RunTool(kK47102, true);
  RestoreTornel();
}

void DecoderRegistration::RegisterForDvd() {
  if (!Enabled()) return;
  if (Exists(kTornel)) {
    RunTool(kTornel, true);
    tornelTakenAway_ = true;
  }
  if (Exists(kK47102)) RunTool(kK47102, false);
  runner_.Sleep(config_.dvdWaitMs);
}

void DecoderRegistration::UnregisterAfterDvd() {
  if (!Enabled()) return;
  if (Exists(kK47102)) RunTool(kK47102, true);
  RestoreTornel();
}

void DecoderRegistration::RestoreTornel() {
  if (!tornelTakenAway_) return;
  // Cleared so that a repeated Unregister step does not register the module again.
  tornelTakenAway_ = false;
  if (Exists(kTornel)) RunTool(kTornel, false);
}

}  // namespace solvanta
