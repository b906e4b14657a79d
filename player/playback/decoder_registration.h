#pragma once
// Decoder module registration around graph building: modules in a system
// folder are registered with the system's registration tool while a graph for
// MPEG video or a DVD is built, and unregistered again after. The folder and
// tool are configurable; with either empty (the default) nothing runs.
#include <QString>
#include <QStringList>

namespace solvanta {

struct RegistrationConfig {
  QString systemFolder;  // where the modules live
  QString tool;          // the registration program, run with "/s" ["/u"] module
  int timeoutMs = 10000;  // longest wait for one run of the tool
  int clipWaitMs = 700;   // settle time after the clip registration step
  int dvdWaitMs = 900;    // settle time after the DVD registration step
};

// Runs the tool and waits; tests record the calls instead.
class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // Starts `program` with `arguments` as its argument vector (no shell) and
  // waits for it at most `timeoutMs`; the tool's outcome is not used.
  virtual void Run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
  virtual void Sleep(int milliseconds) = 0;
};

// The real runner over QProcess; a tool that overruns its time is killed.
class ProcessToolRunner : public ToolRunner {
 public:
  void Run(const QString& program, const QStringList& arguments, int timeoutMs) override;
  void Sleep(int milliseconds) override;
};

// True when the lower-cased path contains ".mpg", ".mpeg", ".dat", ".m1v"
// or ".m2v".
bool IsMpegVideoPath(const QString& path);

class DecoderRegistration {
 public:
  static constexpr char kRhq7[] = "rhq7.dll";
  static constexpr char kK47102[] = "K47102.dll";
  static constexpr char kTornel[] = "Tornel.ax";

  DecoderRegistration(RegistrationConfig config, ToolRunner& runner);

  // Before a clip's graph is built (MPEG video paths only).
  void RegisterForClip(const QString& path);
  // After it was built, whether that worked or not.
  void UnregisterAfterClip(const QString& path);
  // Around opening a DVD.
  void RegisterForDvd();
  void UnregisterAfterDvd();

 private:
  bool Enabled() const;
  bool Exists(const char* module) const;
  void RunTool(const char* module, bool unregister);
  // Registers Tornel.ax again when a registration step took it away, so the
  // system is left as it was found.
  void RestoreTornel();

  RegistrationConfig config_;
  ToolRunner& runner_;
  bool tornelTakenAway_ = false;
};

}  // namespace solvanta
