// Decoder registration around graph building, the filter clean-up after an
// MPEG graph is built, and the tool runner that starts the registration
// program without a shell.
#include "player/playback/decoder_registration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "player/playback/filter_discovery.h"
#include "player/playback/graph/fake_clip_graph.h"

namespace solvanta {
namespace {

// Checks the order of registration steps through a runner that starts no process and logs each
// tool start and wait as a line of text. The fixture puts empty module files in a temporary
// folder, points the configuration there and hands the runner to DecoderRegistration, so a test
// compares one log holding every step. The later tests do without the fixture: one runs a real
// script through ProcessToolRunner, others check path marks and the element names left in a fake
// graph.
class RecordingRunner : public ToolRunner {
 public:
  explicit RecordingRunner(QString folder) : folder_(std::move(folder)) {}
  void Run(const QString& program, const QStringList& arguments, int) override {
    QStringList shown;
    for (const QString& argument : arguments) {
      // The temporary folder's name changes from run to run, so it is cut off with its separator:
      // "<folder>/rhq7.dll" is logged as "rhq7.dll", while "/s" stays whole.
      shown << (argument.startsWith(folder_) ? argument.mid(folder_.size() + 1) : argument);
    }
    calls.push_back(QFileInfo(program).fileName().toStdString() + " " + shown.join(' ').toStdString());
  }
  void Sleep(int milliseconds) override { calls.push_back("wait " + std::to_string(milliseconds)); }
  std::vector<std::string> calls;

 private:
  QString folder_;
};

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // The files stay empty because the recording runner never loads them. A failed ASSERT leaves
  // only this helper, and the calling test goes on.
  void Provide(std::initializer_list<const char*> modules) {
    for (const char* module : modules) {
      QFile file(dir_.filePath(QString::fromLatin1(module)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  RegistrationConfig Config() const {
    RegistrationConfig config;
    config.systemFolder = dir_.path();
    // No test creates this file; the recording runner only logs its name.
    config.tool = dir_.filePath(QStringLiteral("regtool"));
    return config;
  }

  QTemporaryDir dir_;
  // Must stay declared after dir_, whose path its initialiser reads.
  RecordingRunner runner_{dir_.path()};
};

TEST_F(RegistrationTest, MpegClipRegistersBuildsThenUnregistersAndRestores) {
  Provide({"rhq7.dll", "K47102.dll", "Tornel.ax"});
  DecoderRegistration registration(Config(), runner_);
  registration.RegisterForClip(QStringLiteral("/media/Movie.MPG"));
  // Marks where the graph would be built, so the log shows that the wait ends before it.
  runner_.calls.push_back("build");
  registration.UnregisterAfterClip(QStringLiteral("/media/Movie.MPG"));
  // Tornel.ax goes the opposite way to the other two: unregistered before the build, registered
  // again after it.
  EXPECT_EQ(runner_.calls, (std::vector<std::string>{
                               "regtool /s rhq7.dll", "regtool /s /u Tornel.ax", "regtool /s K47102.dll",
                               "wait 700", "build", "regtool /s /u rhq7.dll", "regtool /s /u K47102.dll",
                               "regtool /s Tornel.ax"}));
}

TEST_F(RegistrationTest, DvdStepsAndMissingModulesSkipped) {
  Provide({"Tornel.ax"});
  DecoderRegistration registration(Config(), runner_);
  registration.RegisterForDvd();
  registration.UnregisterAfterDvd();
  EXPECT_EQ(runner_.calls,
            (std::vector<std::string>{"regtool /s /u Tornel.ax", "wait 900", "regtool /s Tornel.ax"}));
}

TEST_F(RegistrationTest, NothingRunsForOtherFilesOrWithoutAFolder) {
  // With all modules present, an empty log cannot be due to missing files.
  Provide({"rhq7.dll", "K47102.dll", "Tornel.ax"});
  DecoderRegistration registration(Config(), runner_);
  registration.RegisterForClip(QStringLiteral("/media/movie.avi"));
  registration.UnregisterAfterClip(QStringLiteral("/media/movie.avi"));
  DecoderRegistration unconfigured(RegistrationConfig{}, runner_);
  unconfigured.RegisterForClip(QStringLiteral("/media/movie.mpg"));
  unconfigured.UnregisterAfterClip(QStringLiteral("/media/movie.mpg"));
  unconfigured.RegisterForDvd();
  unconfigured.UnregisterAfterDvd();
  EXPECT_TRUE(runner_.calls.empty());
}

TEST(MpegVideoPath, MarksAnywhereInAnyCase) {
  // The dot is part of the mark, so "mpg" alone fails, while a folder named "v.mpg.d" makes even
  // an .avi path match.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"a.mpg", true},  {"A.MPEG", true}, {"avseq01.DAT", true}, {"x.m1v", true},
      {"x.M2V", true},  {"x.avi", false}, {"x.mp4", false},      {"mpg", false},
      {"/v.mpg.d/x.avi", true}};
  for (const auto& [path, mpeg] : cases) EXPECT_EQ(IsMpegVideoPath(QString::fromLatin1(path)), mpeg) << path;
  // No cut at 260 characters: the mark may lie beyond it.
  EXPECT_TRUE(IsMpegVideoPath(QString(300, QLatin1Char('a')) + QStringLiteral(".mpg")));
}

TEST(ProcessToolRunner, PassesArgumentsUnsplitAndEndsAHangingTool) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString log = dir.filePath(QStringLiteral("args"));
  const QString tool = dir.filePath(QStringLiteral("tool"));
  QFile script(tool);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // Brackets and one line per argument make a split argument visible. With exec, sleep takes over
  // the shell's process, so ending the tool leaves no sleeping child.
  script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> '%1'; done\n"
                              "[ \"$1\" = hang ] && exec sleep 30\nexit 0\n")
                   .arg(log)
                   .toUtf8());
  // Linux refuses to execute a file still open for writing, and closing also flushes the script.
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  ProcessToolRunner runner;
  // A shell would split this at the space and semicolon and run touch, leaving "pwned" in the
  // working directory.
  const QString module = dir.filePath(QStringLiteral("my dir; touch pwned $(id)/K47102.dll"));
  runner.Run(tool, {QStringLiteral("/s"), module}, 5000);
  QFile written(log);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("[/s]\n[%1]\n").arg(module));
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));

  QElapsedTimer clock;
  clock.start();
  runner.Run(tool, {QStringLiteral("hang")}, 300);
  // Far below the script's 30 seconds, yet with room above the 300 ms limit for a slow machine.
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST(FilterCleanUp, WithKovalmoRemovesTheSurplusRendererAndLine21) {
  graph::FakeClipGraph graph;
  graph.elements = {QStringLiteral("VarnPl Video Decoder"), QStringLiteral("Video Renderer"),
                    QStringLiteral("Video Renderer 0001"), QStringLiteral("Video Renderer 0002"),
                    QStringLiteral("Line 21 Decoder")};
  CleanUpMpegFilters(graph);
  EXPECT_EQ(graph.elements, (QStringList{QStringLiteral("VarnPl Video Decoder"), QStringLiteral("Video Renderer"),
                                         QStringLiteral("Video Renderer 0002")}));
}

TEST(FilterCleanUp, WithoutKovalmoTheGraphStays) {
  graph::FakeClipGraph graph;
  // Differs from the previous test's decoder name only in case, so the match must be
  // case-sensitive.
  graph.elements = {QStringLiteral("varnpl video decoder"), QStringLiteral("Video Renderer 0001"),
                    QStringLiteral("Line 21 Decoder")};
  const QStringList before = graph.elements;
  CleanUpMpegFilters(graph);
  EXPECT_EQ(graph.elements, before);
}

}  // namespace
}  // namespace solvanta
