/*
 * Validates the IFO files of a DVD, opens them through libdvdread and converts their structures
 * into the player's own types. ProbeLayout comes first: it runs the raw byte checks of
 * IfoTablesInside on the manager before libdvdread parses it, and then on the title sets. IfoCache
 * opens the manager and the title sets on first use, keeps the handles and answers questions about
 * titles, chapters and program chains from them. It does not repeat the byte checks, so a disc
 * should be probed before it is used. Pointers the cache returns refer to its handles and end with
 * it.
 */
#include "player/dvd/ifo_data.h"

#include <dvdread/ifo_read.h>

#include <algorithm>
#include <span>
#include <vector>

namespace solvanta::dvd {

// The first letter sits in the high byte, so 0x656E gives "en". A code with anything but two ASCII
// letters, such as 0, gives an empty string, which stands for no language. Upper and lower case
// are passed on as found.
std::string LanguageFrom(uint16_t code) {
  const char a = static_cast<char>(code >> 8), b = static_cast<char>(code & 0xff);
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(a) || !letter(b)) return {};
  return std::string{a, b};
}

AudioStreamInfo AudioInfoFrom(const audio_attr_t& attr) {
  AudioStreamInfo info;
  // Format codes of the audio attribute: 0 AC-3, 2 MPEG-1, 3 MPEG-2 ext,
  // 4 LPCM, 6 DTS, 7 SDDS.
  switch (attr.audio_format) {
    case 0: info.format = AudioFormat::AC3; break;
    case 2: info.format = AudioFormat::MPEG1; break;
    case 3: info.format = AudioFormat::MPEG2Ext; break;
    case 4: info.format = AudioFormat::LPCM; break;
    case 6: info.format = AudioFormat::DTS; break;
    case 7: info.format = AudioFormat::SDDS; break;
    default: info.format = AudioFormat::Unknown; break;
  }
  // The attribute stores the number of channels less one: a stored 5 means six channels.
  info.channels = attr.channels + 1;
  info.sampleRate = attr.sample_frequency == 1 ? 96000 : 48000;
  // The code is read just when the type says a language is given; otherwise the field stays empty.
  // Subpictures below follow the same rule.
  if (attr.lang_type == 1) info.language = LanguageFrom(attr.lang_code);
  info.languageExtension = attr.code_extension;
  return info;
}

SubpictureStreamInfo SubpictureInfoFrom(const subp_attr_t& attr) {
  SubpictureStreamInfo info;
  if (attr.type == 1) info.language = LanguageFrom(attr.lang_code);
  info.languageExtension = attr.code_extension;
  return info;
}

UserOpMask MaskFrom(const user_ops_t& o) {
  // The place in this list becomes the bit number: `title_or_time_play` is bit 0, `stop` bit 3,
  // `resume` bit 16 and `video_pres_mode_change` bit 24. The order has to agree with what Bit()
  // gives for each UserOp, so an entry cannot be moved or left out without shifting the ones after
  // it.
  const unsigned bits[] = {
      o.title_or_time_play, o.chapter_search_or_play, o.title_play, o.stop, o.go_up,
      o.time_or_chapter_search, o.prev_or_top_pg_search, o.next_pg_search, o.forward_scan,
      o.backward_scan, o.title_menu_call, o.root_menu_call, o.subpic_menu_call, o.audio_menu_call,
      o.angle_menu_call, o.chapter_menu_call, o.resume, o.button_select_or_activate, o.still_off,
      o.pause_on, o.audio_stream_change, o.subpic_stream_change, o.angle_change,
      o.karaoke_audio_pres_mode_change, o.video_pres_mode_change};
  UserOpMask mask = 0;
  for (unsigned i = 0; i < std::size(bits); ++i) {
    if (bits[i]) mask |= UserOpMask{1} << i;
  }
  return mask;
}

// Title playback types contribute just these two operations; the other bits stay clear, so the
// result can be combined with other masks by OR.
UserOpMask MaskFrom(const playback_type_t& type) {
  UserOpMask mask = 0;
  if (type.title_or_time_play) mask |= Bit(UserOp::TimePlay);
  if (type.chapter_search_or_play) mask |= Bit(UserOp::ChapterPlay);
  return mask;
}

// A negative argument leaves its register alone, because its operand byte stays 0 with bit 7
// clear. SetStreamCommand(1, -1, 2) yields 51 00 00 81 00 82 00 00. Larger values are cut to the
// width of the field, so an audio number of 9 would become 1.
std::array<uint8_t, 8> SetStreamCommand(int audio, int subpicture, int angle) {
  // Type 2 (set system), direct operands, set-system op 1 (SetSTN). Each
  // operand byte: bit 7 = "set this register", bits 0-6 = the value.
  std::array<uint8_t, 8> cmd{0x51, 0, 0, 0, 0, 0, 0, 0};
  if (audio >= 0) cmd[3] = static_cast<uint8_t>(0x80 | (audio & 0x07));
  if (subpicture >= 0) cmd[4] = static_cast<uint8_t>(0x80 | (subpicture & 0x7f));
  if (angle >= 0) cmd[5] = static_cast<uint8_t>(0x80 | (angle & 0x0f));
  return cmd;
}

namespace {

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  // Widened to 32 bits before shifting, since a byte of 0x80 or more shifted by 24 as an int would
  // run into the sign bit. There is no bounds check; the caller must know that four bytes from
  // `at` are there.
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

struct TablePointer {
  size_t offset;       // of the sector pointer in the header
  int lastByteAt;      // where the table keeps its last byte; -1: not checked
};

// Header offsets of the table sector pointers (VMGI_MAT and VTSI_MAT).
constexpr TablePointer kManagerTables[] = {
    {0xC4, 4}, {0xC8, 4}, {0xCC, 4}, {0xD0, 4}, {0xD4, -1}, {0xD8, 4}, {0xDC, 0}};
constexpr TablePointer kTitleSetTables[] = {
    {0xC8, 4}, {0xCC, 4}, {0xD0, 4}, {0xD4, 4}, {0xD8, 4}, {0xDC, 0}, {0xE0, 4}, {0xE4, 0}};

uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

// Equals 0xEC, the end of the last 16-bit offset that PgcInside reads at 0xEA.
constexpr size_t kPgcSize = 236;  // fixed part of a program chain

// A program chain at `at` whose parts must all lie before `end`, with every
// program starting at one of its cells (libdvdnav indexes cells by them).
bool PgcInside(const std::vector<uint8_t>& b, size_t at, size_t end) {
  // Comes first because the reads that follow, up to offset 0xEB, rely on it. `end` must itself
  // not lie beyond the buffer.
  if (at + kPgcSize > end) return false;
  const size_t programs = b[at + 2], cells = b[at + 3];
  const size_t commands = Be16(b, at + 0xE4), map = Be16(b, at + 0xE6);
  const size_t playback = Be16(b, at + 0xE8), position = Be16(b, at + 0xEA);
  // Offset 0 means there is no command table. Otherwise it has an 8-byte header with three counts,
  // followed by commands of 8 bytes each: counts of 2, 1 and 3 need 8 + 6 * 8 = 56 bytes. The
  // header is checked before its counts are read.
  if (commands != 0) {
    if (at + commands + 8 > end) return false;
    const size_t count = size_t{Be16(b, at + commands)} + Be16(b, at + commands + 2) + Be16(b, at + commands + 4);
    if (at + commands + 8 + count * 8 > end) return false;
  }
  // The map holds one byte per program, the number of its first cell counted from 1. A chain with
  // programs but without a map or cells is refused, while one with neither programs nor cells
  // passes.
  if (programs > 0 && (map == 0 || cells == 0 || at + map + programs > end)) return false;
  for (size_t p = 0; p < programs; ++p) {
    if (b[at + map + p] < 1 || b[at + map + p] > cells) return false;
  }
  if (cells > 0 && (playback == 0 || position == 0)) return false;
  // Playback entries take 24 bytes per cell and position entries 4, so ten cells need 240 and 40
  // bytes from their offsets.
  if (playback != 0 && at + playback + cells * 24 > end) return false;
  if (position != 0 && at + position + cells * 4 > end) return false;
  return true;
}

// A program chain table: search pointers, each to a sound program chain.
bool PgcitInside(const std::vector<uint8_t>& b, size_t at, size_t end) {
  if (at + 8 > end) return false;
  // The field holds the offset of the last byte, hence the + 1: a value of 999 describes a table
  // of 1000 bytes.
  const size_t tableEnd = at + Be32(b, at + 4) + 1;
  if (tableEnd > end) return false;
  const size_t count = Be16(b, at);
  if (at + 8 + count * 8 > tableEnd) return false;
  for (size_t i = 0; i < count; ++i) {
    // Search pointers are 8 bytes long with the chain's offset in the second half, counted from
    // the start of this table. The chain is held to the end of this table, not of the file.
    if (!PgcInside(b, at + Be32(b, at + 8 + i * 8 + 4), tableEnd)) return false;
  }
  return true;
}

// The chapter table: every chapter names a program chain of the title set and
// one of its programs (libdvdnav asserts on a program past the chain's end).
bool PttInside(const std::vector<uint8_t>& b, size_t at, size_t end, size_t pgcit) {
  // The table at `pgcit` must already have passed PgcitInside. Its count, search pointers and
  // chain headers are read below without further bounds checks.
  if (at + 8 > end) return false;
  const size_t tableEnd = at + Be32(b, at + 4) + 1;
  const size_t titles = Be16(b, at);
  if (tableEnd > end || at + 8 + titles * 4 > tableEnd) return false;
  const size_t chains = Be16(b, pgcit);
  for (size_t t = 0; t < titles; ++t) {
    const size_t first = at + Be32(b, at + 8 + t * 4);
    // A title's list has no length of its own; it runs to the start of the next title's list, or
    // to the end of the table for the last one. Lists starting at 24 and 40 give the first title
    // (40 - 24) / 4 = 4 chapters. Offsets must therefore not descend, which the next check
    // enforces.
    const size_t last = t + 1 < titles ? at + Be32(b, at + 8 + (t + 1) * 4) : tableEnd;
    if (first < at + 8 + titles * 4 || first > last || last > tableEnd) return false;
    for (size_t e = first; e + 4 <= last; e += 4) {
      const size_t pgcn = Be16(b, e), pgn = Be16(b, e + 2);
      if (pgcn < 1 || pgcn > chains) return false;
      const size_t pgc = pgcit + Be32(b, pgcit + 8 + (pgcn - 1) * 8 + 4);
      // Byte 2 of a chain is its number of programs, the same byte PgcInside reads.
      if (pgn < 1 || pgn > b[pgc + 2]) return false;
    }
  }
  return true;
}

// The menu table: one program chain table per language unit.
bool PgciUtInside(const std::vector<uint8_t>& b, size_t at, size_t end) {
  // Reads the 8-byte header without a check of its own. The table loop in IfoTablesInside has
  // already made sure that those bytes lie within the file.
  const size_t tableEnd = at + Be32(b, at + 4) + 1;
  const size_t count = Be16(b, at);
  if (tableEnd > end || at + 8 + count * 8 > tableEnd) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!PgcitInside(b, at + Be32(b, at + 8 + i * 8 + 4), tableEnd)) return false;
  }
  return true;
}

}  // namespace

// Works on the raw bytes in two passes: first the sector pointers and extents of the tables, then
// the offsets inside the chain, chapter and menu tables. The second pass relies on the first.
// Title set 0 means the manager. On failure `error`, which may be null, names the file and the
// reason; on success it is left alone.
bool IfoTablesInside(dvd_reader_t* dvd, int titleSet, std::string* error) {
  const std::string name = titleSet == 0 ? std::string("VIDEO_TS.IFO")
                                         : "the IFO of title set " + std::to_string(titleSet);
  auto fail = [&](const std::string& why) {
    if (error) *error = name + " is damaged: " + why;
    return false;
  };
  dvd_file_t* file = DVDOpenFile(dvd, titleSet, DVD_READ_INFO_FILE);
  if (!file) return fail("it cannot be opened");
  const ssize_t blocks = DVDFileSize(file);
  std::vector<uint8_t> bytes;
  // The file must have fewer than 4096 blocks, so less than 8 MiB is allocated. A size outside
  // this range leaves `bytes` empty and ends in the "too short" answer below.
  if (blocks > 0 && blocks < 4096) {
    bytes.resize(static_cast<size_t>(blocks) * 2048);
    // A short read drops the whole buffer, because the zeros left at its end would otherwise be
    // checked as if they were file contents.
    if (DVDReadBytes(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) bytes.clear();
  }
  DVDCloseFile(file);
  if (bytes.size() < 2048) return fail("it is too short");
  // Kept in 64 bits, as are the sums below, so a 32-bit field near its maximum cannot wrap round
  // and appear to fit.
  const uint64_t size = bytes.size();
  if (titleSet == 0) {
    // This pointer counts bytes, unlike the table pointers below, which count sectors.
    const uint32_t firstPlay = Be32(bytes, 0x84);
    if (firstPlay != 0 && uint64_t{firstPlay} + PGC_SIZE > size) return fail("its first-play chain lies outside it");
  }
  const std::span<const TablePointer> tables =
      titleSet == 0 ? std::span<const TablePointer>(kManagerTables) : std::span<const TablePointer>(kTitleSetTables);
  for (const TablePointer& table : tables) {
    // A sector number of 3 means byte 6144. Zero marks an absent table and is skipped here; the
    // tables a title set must have are demanded further down.
    const uint64_t start = uint64_t{Be32(bytes, table.offset)} * 2048;
    if (start == 0) continue;
    if (start + 8 > size) return fail("a table lies outside it");
    if (table.lastByteAt >= 0) {
      // With the field at 4 the header is 8 bytes long, so the smallest accepted value is 7; with
      // the field at 0 the header is 4 bytes and the smallest is 3.
      const uint64_t lastByte = Be32(bytes, start + static_cast<size_t>(table.lastByteAt));
      // The header ends with the last-byte field; libdvdread sizes the
      // entries as the table less its header, which must not be negative.
      if (lastByte + 1 < static_cast<uint64_t>(table.lastByteAt) + 4) return fail("a table ends inside its header");
      if (start + lastByte + 1 > size) return fail("a table runs past its end");
    }
  }
  // libdvdread follows the offsets inside the program chain tables without
  // checking them against the tables either.
  const size_t end = bytes.size();
  if (titleSet == 0) {
    const uint32_t firstPlay = Be32(bytes, 0x84);
    if (firstPlay != 0 && !PgcInside(bytes, firstPlay, end)) return fail("its first-play chain is broken");
    const uint64_t menus = uint64_t{Be32(bytes, 0xC8)} * 2048;
    if (menus != 0 && !PgciUtInside(bytes, menus, end)) return fail("its menu table is broken");
  } else {
    // The chain table is checked before the chapter table, because PttInside looks up chains in
    // it. Both are required in a title set, while the menu table may be missing.
    const uint64_t titles = uint64_t{Be32(bytes, 0xCC)} * 2048;
    if (titles == 0 || !PgcitInside(bytes, titles, end)) return fail("its program chain table is broken");
    const uint64_t chapters = uint64_t{Be32(bytes, 0xC8)} * 2048;
    if (chapters == 0 || !PttInside(bytes, chapters, end, titles)) return fail("its chapter table is broken");
    const uint64_t menus = uint64_t{Be32(bytes, 0xD0)} * 2048;
    if (menus != 0 && !PgciUtInside(bytes, menus, end)) return fail("its menu table is broken");
  }
  return true;
}

DiscLayout ProbeLayout(dvd_reader_t* dvd) {
  DiscLayout layout;
  // Has to run before ifoOpen, which would follow the broken offsets this check looks for.
  if (!IfoTablesInside(dvd, 0, &layout.error)) return layout;
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  if (!vmg) {
    layout.error = "the video manager (VIDEO_TS.IFO) cannot be read";
    return layout;
  }
  if (!vmg->tt_srpt || vmg->tt_srpt->nr_of_srpts == 0) {
    layout.error = "the disc has no title table";
  } else {
    // Set for now; the loop below withdraws it at the first title set that fails and keeps that
    // set's message. The title count and menu flags are still filled in then, so callers must look
    // at `readable` first.
    layout.readable = true;
    layout.titleSets = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
    // A title may name a title set beyond the manager's count; the libraries
    // open that one as readily, so it is checked too.
    int lastSet = layout.titleSets;
    if (vmg->tt_srpt->title) {
      for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t)
        lastSet = std::max<int>(lastSet, vmg->tt_srpt->title[t].title_set_nr);
    }
    for (int set = 1; set <= lastSet && layout.readable; ++set) {
      layout.readable = IfoTablesInside(dvd, set, &layout.error);
    }
    layout.titles = vmg->tt_srpt->nr_of_srpts;
    layout.hasFirstPlay = vmg->first_play_pgc != nullptr;
    const pgci_ut_t* ut = vmg->pgci_ut;
    // Looks at the first language unit alone; menus present just in later units do not count.
    layout.hasManagerMenus = ut && ut->nr_of_lus > 0 && ut->lu && ut->lu[0].pgcit &&
                             ut->lu[0].pgcit->nr_of_pgci_srp > 0;
  }
  // The layout holds copies of the values, so nothing in it refers to the manager after this.
  ifoClose(vmg);
  return layout;
}

}  // namespace solvanta::dvd

namespace solvanta::dvd {

int64_t DvdTimeTo90k(const dvd_time_t& time) {
  // Each half of the byte is a decimal digit: 0x59 gives 5 * 10 + 9 = 59.
  auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 0x0f); };
  // The frame byte's two high bits give the rate: 1 = 25, 3 = 29.97.
  const int rateBits = time.frame_u >> 6;
  const int64_t frames = bcd(static_cast<uint8_t>(time.frame_u & 0x3f));
  const int64_t seconds = bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second);
  int64_t frameTicks = 0;
  // A frame lasts 90000 / 25 = 3600 ticks, or 3003 at 29.97. For 0:01:02 with a frame byte of
  // 0x52, the rate bits are 1 and the frames 12, giving 62 * 90000 + 12 * 3600 = 5623200. Other
  // rate bits add no ticks for frames.
  if (rateBits == 1) frameTicks = frames * 3600;
  if (rateBits == 3) frameTicks = frames * 3003;
  return seconds * 90000 + frameTicks;
}

// The IFO handles were opened through the reader, so they are closed before it. Slots not opened
// or rejected are null and passed over.
IfoCache::~IfoCache() {
  for (ifo_handle_t* vts : titleSets_) {
    if (vts) ifoClose(vts);
  }
  if (manager_) ifoClose(manager_);
  if (dvd_) DVDClose(dvd_);
}

ifo_handle_t* IfoCache::Manager() {
  // The flag is separate from the handle so that a failed open is remembered too, and a bad disc
  // is not read again at every question.
  if (!managerTried_) {
    managerTried_ = true;
    manager_ = ifoOpen(dvd_, 0);
  }
  return manager_;
}

ifo_handle_t* IfoCache::TitleSet(int vts) {
  // The set number is used as the index directly, which leaves slot 0 unused; the manager is held
  // apart.
  if (vts < 1 || vts >= static_cast<int>(titleSets_.size())) return nullptr;
  const auto i = static_cast<size_t>(vts);
  if (!titleSetTried_[i]) {
    titleSetTried_[i] = true;
    titleSets_[i] = ifoOpen(dvd_, vts);
    // A VTS IFO without its title tables cannot be played from.
    if (titleSets_[i] && (!titleSets_[i]->vtsi_mat || !titleSets_[i]->vts_pgcit)) {
      ifoClose(titleSets_[i]);
      titleSets_[i] = nullptr;
    }
  }
  return titleSets_[i];
}

// Titles count from 1 across the whole disc. The result points into the manager's table and is
// null when the manager cannot be opened or has no such title.
const title_info_t* IfoCache::Title(int title) {
  ifo_handle_t* vmg = Manager();
  if (!vmg || !vmg->tt_srpt || !vmg->tt_srpt->title) return nullptr;
  if (title < 1 || title > vmg->tt_srpt->nr_of_srpts) return nullptr;
  return &vmg->tt_srpt->title[title - 1];
}

int IfoCache::ChapterCount(int title) {
  const title_info_t* info = Title(title);
  return info ? info->nr_of_ptts : 0;
}

// Goes from the disc's title to its title set, to the title's number within that set, and from
// there to the chapter's chain and program. The outputs are written at the very end, so a false
// answer leaves them as they were.
bool IfoCache::FindChapter(int title, int chapter, int* vts, int* pgcn, int* pgn) {
  const title_info_t* info = Title(title);
  if (!info || chapter < 1 || chapter > info->nr_of_ptts) return false;
  ifo_handle_t* set = TitleSet(info->title_set_nr);
  if (!set || !set->vts_ptt_srpt || !set->vts_ptt_srpt->title) return false;
  // Numbers within a set start again at 1: title 3 of the disc may be title 1 of its set. The
  // set's own table is checked separately because the two files may disagree.
  const int ttn = info->vts_ttn;
  if (ttn < 1 || ttn > set->vts_ptt_srpt->nr_of_srpts) return false;
  const ttu_t& unit = set->vts_ptt_srpt->title[ttn - 1];
  if (!unit.ptt || chapter > unit.nr_of_ptts) return false;
  const ptt_info_t& ptt = unit.ptt[chapter - 1];
  const pgc_t* pgc = TitlePgc(info->title_set_nr, ptt.pgcn);
  if (!pgc || ptt.pgn < 1 || ptt.pgn > pgc->nr_of_programs) return false;
  *vts = info->title_set_nr;
  *pgcn = ptt.pgcn;
  *pgn = ptt.pgn;
  return true;
}

// Returns a chain just when it has cells and its program map points at them, so callers may use
// program_map[p] - 1 as a cell index. The pointer belongs to the cached title set and must not be
// freed.
const pgc_t* IfoCache::TitlePgc(int vts, int pgcn) {
  ifo_handle_t* set = TitleSet(vts);
  if (!set || !set->vts_pgcit || !set->vts_pgcit->pgci_srp) return nullptr;
  if (pgcn < 1 || pgcn > set->vts_pgcit->nr_of_pgci_srp) return nullptr;
  const pgc_t* pgc = set->vts_pgcit->pgci_srp[pgcn - 1].pgc;
  // Every program must start at a cell the chain has.
  if (!pgc || !pgc->program_map || !pgc->cell_playback || pgc->nr_of_cells == 0) return nullptr;
  for (int p = 0; p < pgc->nr_of_programs; ++p) {
    if (pgc->program_map[p] < 1 || pgc->program_map[p] > pgc->nr_of_cells) return nullptr;
  }
  return pgc;
}

int64_t IfoCache::TitleLength90k(int title) {
  int vts = 0, pgcn = 0, pgn = 0;
  if (!FindChapter(title, 1, &vts, &pgcn, &pgn)) return 0;
  // The chain cannot be null here: FindChapter has just fetched the same one from the same cached
  // handle. The length is that of the chain holding chapter 1, so further chains of a title are
  // not added.
  return DvdTimeTo90k(TitlePgc(vts, pgcn)->playback_time);
}

}  // namespace solvanta::dvd
