#pragma once
// One QApplication per test process, on the offscreen platform so widget
// tests run without a display. It lives until the process ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>
#include <functional>

namespace solvanta::testing {

inline QApplication& EnsureQtApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "solvanta-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the test binary's static destructors would otherwise
  // tear Qt's own globals down before the application object.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the event loop until `done` answers true (then true) or `ms` have
// passed (then false): for tests that wait on a pipeline or a navigator.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace solvanta::testing
