#pragma once
// The player's per-user settings: the "Setup" group of the settings store
// and the in-memory copy the main window works with.
#include <QSettings>
#include <QString>
#include <memory>

namespace solvanta {

// Read and write integers and texts under "Setup". A missing value, or one
// of the wrong kind, reads as the default.
class CSettingsStore {
 public:
  // The user's store: organisation "Kestrelvan", application "Solvanta".
  CSettingsStore();
  // A store in an INI file of its own (tests, portable set-ups).
  explicit CSettingsStore(const QString& iniFile);

  int ReadInt(const QString& name, int fallback) const;
  QString ReadString(const QString& name, const QString& fallback) const;
  void WriteInt(const QString& name, int value);
  void WriteString(const QString& name, const QString& value);
  void Sync();

 private:
  std::unique_ptr<QSettings> settings_;
};

struct PlayerSettings {
  int fullScreenOnPlay = 0;
  int autoStart = 0;
  int skipForward = 20;
  int skipBackward = 10;
  int fastForward = 2;
  int fastBackward = 2;
  float slowForward = 0.5f;
  float slowBackward = 0.5f;
  int volume = 100;
  QString currentSkin;
};

// All values, in the order the player reads them at start-up. Texts are
// decimals by the C library's rules: one that is not a number reads as 0.0.
PlayerSettings ReadPlayerSettings(const CSettingsStore& store);

// A decimal read by the C library's atof rules in the "C" locale, whatever
// the user's locale: leading blanks, a sign, the longest number that
// follows; no number gives 0.
double ParseCDecimal(const QByteArray& text);
// An integer read by atoi's rules: leading blanks, a sign, the digits that
// follow; no digits give 0, and a number too large is held at the int range.
int ParseCInteger(const QByteArray& text);

// A rate as the Settings dialog stores it: 3 significant digits, shortest
// form ("0.5", "0.25").
QString FormatRate(float rate);

// The first-run step; "bFirst" becomes 1 whatever the step did.
bool IsFirstRun(const CSettingsStore& store);
void MarkFirstRunDone(CSettingsStore& store);

}  // namespace solvanta
