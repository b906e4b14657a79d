#pragma once
// Application-wide state that skin controls raise. The player's application
// object derives from it; controls find it through the application instance.
#include <QCoreApplication>

namespace solvanta {

class CSkinApplicationState {
 public:
  virtual ~CSkinApplicationState() = default;

  // Raised by a click beside a trackbar's thumb so the next status refresh
  // does not overwrite the position the user has just set.
  int skipNextStatusRefresh = 0;

  static CSkinApplicationState* Instance() {
    return dynamic_cast<CSkinApplicationState*>(QCoreApplication::instance());
  }
};

}  // namespace solvanta
