#pragma once
// The player's optical drives: the drive table behind the Open and Eject
// menus, the drive doors, and finding and starting the disc in a drive
// (command 40051 and the auto-start timer, the drive items 46400+k and
// 46500+k).
#include <QString>
#include <bitset>
#include <memory>
#include <vector>

#include "player/disc/disc_probe.h"
#include "player/disc/door_controller.h"
#include "player/disc/drive_source.h"

namespace solvanta {

// What the disc module asks of the main window.
class DiscHost {
 public:
  virtual ~DiscHost() = default;
  // Closes the open media and empties the playlist (Close-and-clear).
  virtual void CloseAndClear() = 0;
  virtual void AppendToPlaylist(const QString& location) = 0;
  // Puts `path` into the pending file and posts Open (40018); a DVD starts
  // this way.
  virtual void OpenThroughPending(const QString& path) = 0;
  // Creates the clip engine and opens `location` at once, then applies the
  // button rule for "opened" and the volume.
  virtual void OpenClipDirectly(const QString& location) = 0;
  // The location of the open clip or DVD; empty when nothing is open.
  virtual QString CurrentMediaLocation() const = 0;
  // A modal message box on the main window.
  virtual void ShowError(const QString& text, const QString& caption) = 0;
};

class DiscControl {
 public:
  // At most this many drives are kept; the masks have one bit per entry.
  static constexpr int kMaxDrives = 32;

  DiscControl(DiscHost& host, std::unique_ptr<DriveSource> drives,
              std::unique_ptr<DoorController> door);

  // Re-reads the drives; returns their count.
  int FillDriveTable();
  const std::vector<DriveInfo>& drives() const { return drives_; }
  // "Open [root] label" or "Open [root]", and "[root] label" or "[root]".
  QString OpenMenuText(int k) const;
  QString EjectMenuText(int k) const;

  // Opens or closes the door of drive entry k (46500+k). An index outside
  // the table does nothing.
  void ToggleDoor(int k);
  // Looks through the drives and starts the first disc that was not
  // started since it was put in (timer 3, 40051).
  void ScanForDisc();
  // Plays the disc in drive entry k whatever the arming (46400+k).
  void PlayDisc(int k);
  // Arms every drive again (40050, 40051).
  void RearmAll();

  // Bit k: a DVD / a Video CD kind found in drive entry k may be started.
  std::bitset<kMaxDrives> dvdArmed() const { return dvdArmed_; }
  std::bitset<kMaxDrives> discArmed() const { return discArmed_; }
  // Entry k: 1 while the player believes the door is open.
  int doorFlag(int k) const;

 private:
  bool InRange(int k) const { return k >= 0 && k < static_cast<int>(drives_.size()); }
  bool MediaLivesOn(const DriveInfo& drive) const;
  void StartTracks(const DriveInfo& drive, DiscKind kind);

  DiscHost& host_;
  std::unique_ptr<DriveSource> source_;
  std::unique_ptr<DoorController> door_;
  std::vector<DriveInfo> drives_;
  std::bitset<kMaxDrives> dvdArmed_;
  std::bitset<kMaxDrives> discArmed_;
  int doorFlags_[kMaxDrives] = {};
};

// The program's disc control: the kernel's optical drives and their doors,
// or, when the test-only environment variable SOLVANTA_TEST_DRIVE_FOLDERS
// names folders (separated by ':'), those folders as drives whose door
// commands are only recorded.
std::unique_ptr<DiscControl> CreateSystemDiscControl(DiscHost& host);

}  // namespace solvanta
