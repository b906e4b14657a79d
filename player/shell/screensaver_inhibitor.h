#pragma once
// Keeps the display awake while the player runs, through the desktop's
// screensaver inhibition on the session bus. Without a bus or a desktop
// that offers it, nothing happens.
#include <QString>
#include <optional>

namespace solvanta {

class CScreenSaverInhibitor {
 public:
  CScreenSaverInhibitor() = default;
  ~CScreenSaverInhibitor();
  CScreenSaverInhibitor(const CScreenSaverInhibitor&) = delete;
  CScreenSaverInhibitor& operator=(const CScreenSaverInhibitor&) = delete;

  void Inhibit(const QString& application, const QString& reason);
  void Release();

 private:
  std::optional<unsigned> cookie_;
};

}  // namespace solvanta
