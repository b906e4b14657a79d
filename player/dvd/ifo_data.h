// Reading what libdvdread's IFO structures hold into our own types.
#pragma once

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_types.h>

#include <array>
#include <cstdint>
#include <string>

#include "player/dvd/navigator.h"

namespace solvanta::dvd {

AudioStreamInfo AudioInfoFrom(const audio_attr_t& attr);
SubpictureStreamInfo SubpictureInfoFrom(const subp_attr_t& attr);
// Two ISO 639 letters from the IFO's 16-bit code; empty when not letters.
std::string LanguageFrom(uint16_t code);
UserOpMask MaskFrom(const user_ops_t& ops);
// Title-level restrictions from the title search table (UOP 0 and 1).
UserOpMask MaskFrom(const playback_type_t& type);

// A VM "SetSTN" command: sets the audio (SPRM 1), subpicture (SPRM 2, with its
// display flag 0x40) and angle (SPRM 3) registers; -1 leaves one unchanged.
std::array<uint8_t, 8> SetStreamCommand(int audio, int subpicture, int angle);

int64_t DvdTimeTo90k(const dvd_time_t& time);

// Owns a libdvdread handle and the IFOs read from it, each read once.
class IfoCache {
 public:
  explicit IfoCache(dvd_reader_t* dvd) : dvd_(dvd) {}
  ~IfoCache();
  IfoCache(const IfoCache&) = delete;
  IfoCache& operator=(const IfoCache&) = delete;

  dvd_reader_t* reader() const { return dvd_; }
  ifo_handle_t* Manager();           // VIDEO_TS.IFO, null when unreadable
  ifo_handle_t* TitleSet(int vts);   // VTS_nn_0.IFO, null when unreadable

  // The title's entry in the title search table, checked against the table.
  const title_info_t* Title(int title);
  int ChapterCount(int title);
  // The program chain and program that start a chapter; false when the disc
  // has no such chapter or its tables do not hold together.
  bool FindChapter(int title, int chapter, int* vts, int* pgcn, int* pgn);
  const pgc_t* TitlePgc(int vts, int pgcn);
  int64_t TitleLength90k(int title);

 private:
  dvd_reader_t* dvd_;
  bool managerTried_ = false;
  ifo_handle_t* manager_ = nullptr;
  std::array<ifo_handle_t*, 100> titleSets_{};
  std::array<bool, 100> titleSetTried_{};
};

// Checks that every table an IFO header points to lies inside the file, with
// its own length. libdvdread 6.1 frees a table twice when reading it fails
// (a truncated or damaged IFO), so a disc must pass this before ifoOpen.
// `titleSet` 0 is VIDEO_TS.IFO.
bool IfoTablesInside(dvd_reader_t* dvd, int titleSet, std::string* error);

struct DiscLayout {
  bool readable = false;
  bool hasFirstPlay = false;
  bool hasManagerMenus = false;
  int titles = 0;
  int titleSets = 0;
  std::string error;
};
// What the video manager IFO says about how the disc starts.
DiscLayout ProbeLayout(dvd_reader_t* dvd);

}  // namespace solvanta::dvd
