// Reads arbitrary bytes as the two IFO files of a one-title-set disc (a
// 4-byte big-endian length, VIDEO_TS.IFO, then VTS_01_0.IFO) the way the
// player does: the layout probe that keeps damaged tables away from
// libdvdread, then every attribute, text, chapter and parental question the
// information views ask. Traps when a question is answered outside the
// tables' ranges.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <dvdread/dvd_reader.h>

#include "player/dvd/ifo_data.h"
#include "player/dvd/info/disc_info.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

// libdvdread 6.1 leaks a table's partial reads when a later check of the
// same table fails (the attribute table above all); the player opens each
// disc once, so only this target's millions of opens notice.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdvdread.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace solvanta::dvd;
  if (size < 4) return 0;
  const size_t managerSize = static_cast<size_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3];
  if (managerSize > size - 4) return 0;
  // One disc folder per process, removed when the process ends.
  static const struct DiscFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dvd_ifo_fuzz_" + std::to_string(getpid()));
    ~DiscFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folderOfDisc;
  const std::filesystem::path& disc = folderOfDisc.path;
  const std::filesystem::path folder = disc / "VIDEO_TS";
  std::filesystem::create_directories(folder);
  if (!WriteFile(folder / "VIDEO_TS.IFO", data + 4, managerSize) ||
      !WriteFile(folder / "VTS_01_0.IFO", data + 4 + managerSize, size - 4 - managerSize))
    return 0;

  if (dvd_reader_t* dvd = DVDOpen(disc.c_str())) {
    const DiscLayout layout = ProbeLayout(dvd);
    if (layout.readable) {
      IfoCache cache(dvd);  // closes the reader
      for (int title = 0; title <= layout.titles + 1 && title <= 4; ++title) {
        const int chapters = cache.ChapterCount(title);
        Check(chapters >= 0);
        for (int chapter = 0; chapter <= chapters + 1 && chapter <= 4; ++chapter) {
          int vts = 0, pgcn = 0, pgn = 0;
          if (!cache.FindChapter(title, chapter, &vts, &pgcn, &pgn)) continue;
          const pgc_t* pgc = cache.TitlePgc(vts, pgcn);
          Check(pgc != nullptr && pgn >= 1 && pgn <= pgc->nr_of_programs);
        }
        Check(cache.TitleLength90k(title) >= 0);
      }
    } else {
      DVDClose(dvd);
    }
  }

  if (const std::unique_ptr<DiscInfo> info = OpenDiscInfo(disc.string())) {
    info->Id();
    info->Text();
    for (const Domain domain : {Domain::Title, Domain::VideoManagerMenu, Domain::TitleSetMenu, Domain::FirstPlay}) {
      for (int title = 0; title <= 3; ++title) {
        PlaybackPosition where;
        where.domain = domain;
        where.title = title;
        info->Video(where);
        for (int stream = -1; stream <= 33; ++stream) {
          info->Audio(where, stream);
          info->Karaoke(where, stream);
          info->Subpicture(where, stream);
        }
      }
    }
    for (int title = 0; title <= 3; ++title) {
      int programChain = 0, program = 0;
      for (int chapter = 0; chapter <= 3; ++chapter) info->ChapterStart(title, chapter, &programChain, &program);
      info->TitleParentalId(title);
      for (int level = 0; level <= 9; ++level) TitleAllowedAtLevel(*info, title, level, 0x5553);
    }
  }
  return 0;
}
