#pragma once
// One QApplication per test process, on the offscreen platform so widget
// tests run without a display. It lives until the process ends.
#include <QApplication>
#include <QtGlobal>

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

}  // namespace solvanta::testing
