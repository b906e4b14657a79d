#pragma once
// One QApplication per test process, on the offscreen platform so widget
// tests run without a display.
#include <QApplication>
#include <QtGlobal>

namespace solvanta::testing {

inline QApplication& EnsureQtApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "solvanta-test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace solvanta::testing
