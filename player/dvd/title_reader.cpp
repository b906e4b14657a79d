/*
 * Plays DVD titles straight from their program chains, without menus. A play or seek call picks a
 * chain, cell and sector and queues events describing the change; NextBlock hands those events out
 * first and only then reads sectors one by one from the title set's video files. NAV packs met on
 * the way refresh the elapsed time, the forbidden operations and the base for relative jumps. When
 * the last cell ends the chain is dropped, and NextBlock reports Stop until another title is
 * started. Calls for menus and buttons simply fail.
 */
#include "player/dvd/title_reader.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/nav_read.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>

#include "player/dvd/ifo_data.h"

namespace solvanta::dvd {
namespace {

// Recognises a NAV pack by its fixed layout: an MPEG pack start code (00 00 01 BA) at byte 0, a
// private stream 2 packet (00 00 01 BF) at 0x26 and substream id 0, the PCI packet, at 0x2C. It
// reads up to byte 0x2C, so b must point to a full sector.
bool IsNavPack(const uint8_t* b) {
  return b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA && b[0x26] == 0 && b[0x27] == 0 &&
         b[0x28] == 1 && b[0x29] == 0xBF && b[0x2C] == 0x00;
}

// The play position is pgc_, cell_ and sector_ together. A null pgc_ means nothing is playing, and
// cell_ and sector_ have meaning only while it is set. Moves between cells go through EnterCell,
// which keeps the position, the still flags and the CellChange event in step.
class TitleReader final : public Navigator {
 public:
  explicit TitleReader(std::unique_ptr<IfoCache> ifo) : ifo_(std::move(ifo)) {
    NavEvent event;
    event.kind = NavEvent::Kind::NoFirstPlay;
    events_.push_back(event);
  }
  ~TitleReader() override { CloseFile(); }

  // Yields one event or one sector per call. Returning false means a read error with the text in
  // error_; Stop and StillFrame are normal results and return true. sector_ moves on only after a
  // successful read, so a call after a failure tries the same sector again.
  bool NextBlock(uint8_t* buffer, NavEvent& event) override {
    event = NavEvent{};
    // Queued events go out before any read, so the caller learns of a new cell, palette or stream
    // before it gets data that depends on it.
    if (!events_.empty()) {
      event = events_.front();
      events_.pop_front();
      return true;
    }
    if (!pgc_) {
      event.kind = NavEvent::Kind::Stop;
      return true;
    }
    // A still is reported again on every call until StillSkip or a jump ends it; the reader itself
    // does no timing.
    if (inStill_) {
      event.kind = NavEvent::Kind::StillFrame;
      event.still.seconds = pgc_->cell_playback[cell_].still_time;
      return true;
    }
    const cell_playback_t& cell = pgc_->cell_playback[cell_];
    if (sector_ > cell.last_sector) {
      // stillDone_ stops a skipped still from starting again: sector_ is still past the cell's end
      // after StillSkip, so this branch is reached a second time.
      if (cell.still_time != 0 && !stillDone_) {
        inStill_ = true;
        return NextBlock(buffer, event);
      }
      // EnterCell queues a CellChange, so the recursive call below returns that event rather than
      // a block. It refuses an index past the last cell, which is how the end of the chain is
      // noticed.
      if (!EnterCell(NextCellAfter(cell_))) {
        // The chain ended: without menus there is nothing to go on to.
        pgc_ = nullptr;
        event.kind = NavEvent::Kind::Stop;
        return true;
      }
      return NextBlock(buffer, event);
    }
    if (DVDReadBlocks(file_, static_cast<int>(sector_), 1, buffer) != 1) {
      error_ = "cannot read sector " + std::to_string(sector_) + " of title set " + std::to_string(vts_);
      return false;
    }
    ++sector_;
    if (IsNavPack(buffer)) {
      // sector_ has already been advanced, hence the minus one. JumpToVobu measures its distances
      // from this sector.
      navSector_ = sector_ - 1;
      navRead_PCI(&pci_, buffer + 0x2D);
      dsi_t dsi;
      navRead_DSI(&dsi, buffer + DSI_START_BYTE);
      // The DSI carries the time elapsed since the start of the cell, so Position has to add the
      // lengths of the cells before it.
      cellElapsed90k_ = DvdTimeTo90k(dsi.dsi_gi.c_eltm);
      havePci_ = true;
      event.kind = NavEvent::Kind::NavPacket;
    } else {
      event.kind = NavEvent::Kind::Block;
    }
    return true;
  }

  std::string LastError() const override { return error_; }
  void SetShownNavPack(const uint8_t*) override {}

  NavStatus PlayTitle(int title) override {
    if (!Allows(UserOp::TitlePlay)) return NavStatus::kInhibited;
    return Jump(title, 1);
  }
  NavStatus PlayChapter(int title, int chapter) override {
    if (!Allows(UserOp::ChapterPlay)) return NavStatus::kInhibited;
    return Jump(title, chapter);
  }
  // Finds the cell holding the time by adding up cell lengths, then estimates the sector in
  // proportion to time. With cells of 900000 and 1800000 ticks, time 1800000 falls in the second
  // cell at (1800000 - 900000) / 1800000 = 0.5. A time past the end is taken by the last cell,
  // where VobuNear clamps the fraction to 1.
  NavStatus PlayAtTime(int64_t time90k) override {
    if (!Allows(UserOp::TimeOrChapterSearch) || !Allows(UserOp::TimePlay)) return NavStatus::kInhibited;
    if (!pgc_ || time90k < 0) return NavStatus::kFailed;
    int64_t start = 0;
    for (int c = 0; c < pgc_->nr_of_cells; c = NextCellAfter(c)) {
      const cell_playback_t& cell = pgc_->cell_playback[c];
      const int64_t length = DvdTimeTo90k(cell.playback_time);
      if (time90k < start + length || NextCellAfter(c) >= pgc_->nr_of_cells) {
        if (!EnterCell(c)) return NavStatus::kFailed;
        // Must follow EnterCell, which sets sector_ to the start of the cell.
        sector_ = VobuNear(cell, length > 0 ? static_cast<double>(time90k - start) / static_cast<double>(length) : 0);
        PushHop();
        return NavStatus::kOk;
      }
      start += length;
    }
    return NavStatus::kFailed;
  }
  NavStatus PlayProgram(int title, int programChain, int program) override {
    if (!Allows(UserOp::ChapterPlay)) return NavStatus::kInhibited;
    return JumpTo(title, programChain, program);
  }
  NavStatus NextChapter() override {
    if (!Allows(UserOp::NextProgram)) return NavStatus::kInhibited;
    if (!pgc_) return NavStatus::kFailed;
    return Jump(title_, Chapter() + 1);
  }
  NavStatus PreviousChapter() override {
    if (!Allows(UserOp::PreviousOrTopProgram)) return NavStatus::kInhibited;
    if (!pgc_) return NavStatus::kFailed;
    // From chapter 1 this starts chapter 1 again instead of failing.
    return Jump(title_, std::max(Chapter() - 1, 1));
  }
  NavStatus ShowMenu(Menu) override { return NavStatus::kFailed; }
  NavStatus Resume() override { return NavStatus::kFailed; }
  // Leaves the position alone; the next NextBlock sees stillDone_ and moves on to the following
  // cell.
  NavStatus StillSkip() override {
    if (!inStill_) return NavStatus::kFailed;
    inStill_ = false;
    stillDone_ = true;
    return NavStatus::kOk;
  }
  NavStatus WaitSkip() override { return NavStatus::kOk; }
  // Returns to the state before any title was played, but keeps the open file, vts_ and the chosen
  // streams. Playing a title of the same set afterwards therefore opens nothing and sends no
  // VtsChange.
  NavStatus Restart() override {
    events_.clear();
    NavEvent event;
    event.kind = NavEvent::Kind::NoFirstPlay;
    events_.push_back(event);
    pgc_ = nullptr;
    title_ = 0;
    inStill_ = false;
    stillDone_ = false;
    havePci_ = false;
    return NavStatus::kOk;
  }
  NavStatus JumpToVobu(int32_t relativeSectors) override {
    if (!Allows(relativeSectors < 0 ? UserOp::BackwardScan : UserOp::ForwardScan)) return NavStatus::kInhibited;
    // navSector_ is usable only once a NAV pack has been read since the last hop. PushHop clears
    // havePci_, so a second jump fails until playback has reached a NAV pack again.
    if (!pgc_ || !havePci_) return NavStatus::kFailed;
    // Worked out in 64 bits so that a jump back past sector 0 becomes negative and matches no
    // cell, instead of wrapping round.
    const int64_t target = int64_t{navSector_} + relativeSectors;
    for (int c = 0; c < pgc_->nr_of_cells; c = NextCellAfter(c)) {
      const cell_playback_t& cell = pgc_->cell_playback[c];
      // Cells need not be adjacent on the disc, so a target may lie in none of those visited; the
      // jump then fails with the position unchanged.
      if (target < cell.first_sector || target > cell.last_sector) continue;
      if (c != cell_ && !EnterCell(c)) return NavStatus::kFailed;
      sector_ = VobuAtOrBefore(cell, static_cast<uint32_t>(target));
      // Needed for a jump within the current cell, where EnterCell is not called to clear it.
      inStill_ = false;
      PushHop();
      return NavStatus::kOk;
    }
    return NavStatus::kFailed;
  }

  NavStatus SelectButton(Direction) override { return NavStatus::kFailed; }
  NavStatus SelectButton(int) override { return NavStatus::kFailed; }
  NavStatus ActivateButton() override { return NavStatus::kFailed; }
  NavStatus SelectButtonAt(int, int) override { return NavStatus::kFailed; }
  NavStatus ActivateButtonAt(int, int) override { return NavStatus::kFailed; }
  int CurrentButton() const override { return 0; }

  NavStatus SelectAngle(int angle) override {
    if (!Allows(UserOp::AngleChange)) return NavStatus::kInhibited;
    // Only the first angle of an angle block is played.
    return angle == 1 ? NavStatus::kOk : NavStatus::kFailed;
  }
  NavStatus SelectAudioStream(int stream) override {
    if (!Allows(UserOp::AudioStreamChange)) return NavStatus::kInhibited;
    // The list comes from the current title set, so it is empty, and every choice fails, until a
    // title has been started.
    if (stream < 0 || stream >= static_cast<int>(AudioStreams().size())) return NavStatus::kFailed;
    audio_ = stream;
    PushAudioChange();
    return NavStatus::kOk;
  }
  NavStatus SelectSubpictureStream(int stream) override {
    if (!Allows(UserOp::SubpictureStreamChange)) return NavStatus::kInhibited;
    if (stream < 0 || stream >= static_cast<int>(SubpictureStreams().size())) return NavStatus::kFailed;
    spu_ = stream;
    spuShown_ = true;
    PushSpuChange();
    return NavStatus::kOk;
  }
  // Queues no event; the new setting shows up through Subpictures().
  NavStatus SetSubpicturesShown(bool shown) override {
    if (!Allows(UserOp::SubpictureStreamChange)) return NavStatus::kInhibited;
    spuShown_ = shown;
    return NavStatus::kOk;
  }

  StreamState Audio() const override {
    return {static_cast<int>(AudioStreams().size()), pgc_ ? audio_ : -1, true};
  }
  StreamState Subpictures() const override {
    const int count = static_cast<int>(SubpictureStreams().size());
    return {count, pgc_ && count > 0 ? spu_ : -1, spuShown_};
  }
  StreamState Angles() const override {
    const title_info_t* info = title_ ? ifo_->Title(title_) : nullptr;
    return {info ? std::max<int>(info->nr_of_angles, 1) : 0, info ? 1 : -1, true};
  }
  std::vector<AudioStreamInfo> AudioStreams() const override {
    std::vector<AudioStreamInfo> streams;
    if (const vtsi_mat_t* mat = Mat()) {
      // The attribute table has 8 entries, so a larger count from the disc must not run past it.
      // The subpicture table below is capped at 32 in the same way.
      for (int i = 0; i < std::min<int>(mat->nr_of_vts_audio_streams, 8); ++i)
        streams.push_back(AudioInfoFrom(mat->vts_audio_attr[i]));
    }
    return streams;
  }
  std::vector<SubpictureStreamInfo> SubpictureStreams() const override {
    std::vector<SubpictureStreamInfo> streams;
    if (const vtsi_mat_t* mat = Mat()) {
      for (int i = 0; i < std::min<int>(mat->nr_of_vts_subp_streams, 32); ++i)
        streams.push_back(SubpictureInfoFrom(mat->vts_subp_attr[i]));
    }
    return streams;
  }

  int TitleCount() const override {
    ifo_handle_t* vmg = ifo_->Manager();
    return vmg && vmg->tt_srpt ? vmg->tt_srpt->nr_of_srpts : 0;
  }
  int ChapterCount(int title) const override { return ifo_->ChapterCount(title); }

  PlaybackPosition Position() const override {
    PlaybackPosition pos;
    if (!pgc_) {
      // title_ outlives the chain: after playback runs out the domain is Stop, while before the
      // first title and after Restart, with title_ at 0, it is None.
      pos.domain = title_ ? Domain::Stop : Domain::None;
      return pos;
    }
    pos.domain = Domain::Title;
    pos.title = title_;
    pos.chapter = Chapter();
    pos.programChain = pgcn_;
    pos.program = Program();
    pos.length90k = DvdTimeTo90k(pgc_->playback_time);
    int64_t before = 0;
    for (int c = 0; c < cell_; c = NextCellAfter(c)) before += DvdTimeTo90k(pgc_->cell_playback[c].playback_time);
    pos.time90k = before + cellElapsed90k_;
    return pos;
  }

  uint8_t DiscRegions() const override {
    ifo_handle_t* vmg = ifo_->Manager();
    // The disc sets a bit for each region where play is prohibited; inverting gives the permitted
    // ones. A stored byte of 0xFE becomes 0x01, region 1 only. 0 is also the result when the
    // manager data is absent.
    return vmg && vmg->vmgi_mat ? static_cast<uint8_t>(~(vmg->vmgi_mat->vmg_category >> 16) & 0xff) : 0;
  }

  // An operation is forbidden if the chain, the current VOBU or the title forbids it, so the masks
  // are joined with OR. The VOBU's part drops out after a hop until the next NAV pack arrives.
  UserOpMask ForbiddenOps() const override {
    UserOpMask mask = 0;
    if (pgc_) mask |= MaskFrom(pgc_->prohibited_ops);
    if (havePci_) mask |= MaskFrom(pci_.pci_gi.vobu_uop_ctl);
    if (const title_info_t* info = title_ ? ifo_->Title(title_) : nullptr) mask |= MaskFrom(info->pb_ty);
    return mask;
  }

 private:
  const vtsi_mat_t* Mat() const {
    ifo_handle_t* set = vts_ ? ifo_->TitleSet(vts_) : nullptr;
    return set ? set->vtsi_mat : nullptr;
  }

  // The cell after `c`, stepping over the other angles of an angle block.
  int NextCellAfter(int c) const {
    // With an angle block in cells 3, 4 and 5 (first, middle, last), a call with 3 steps over 4
    // and 5, breaks after the last cell and returns 6. The result can equal nr_of_cells, so
    // callers must check it before using it as an index.
    const cell_playback_t& cell = pgc_->cell_playback[c];
    int next = c + 1;
    if (cell.block_type == BLOCK_TYPE_ANGLE_BLOCK && cell.block_mode != BLOCK_MODE_LAST_CELL) {
      while (next < pgc_->nr_of_cells && pgc_->cell_playback[next].block_type == BLOCK_TYPE_ANGLE_BLOCK &&
             pgc_->cell_playback[next].block_mode != BLOCK_MODE_FIRST_CELL) {
        ++next;
        if (pgc_->cell_playback[next - 1].block_mode == BLOCK_MODE_LAST_CELL) break;
      }
    }
    return next;
  }

  int Program() const {
    int program = 1;
    for (int p = 0; p < pgc_->nr_of_programs; ++p) {
      // The map holds 1-based first cells, while cell_ counts from 0. With a map of 1, 4, 6 and
      // cell_ 4, programs 1 and 2 begin at or before it, giving program 2.
      if (pgc_->program_map[p] - 1 <= cell_) program = p + 1;
    }
    return program;
  }

  // Picks the last chapter of the current chain that starts at or before the current program. If
  // chapters start at programs 1, 3 and 5, program 4 belongs to chapter 2. With no match the
  // answer is 1.
  int Chapter() const {
    const int program = Program();
    int chapter = 1;
    for (int c = 1; c <= ifo_->ChapterCount(title_); ++c) {
      int vts = 0, pgcn = 0, pgn = 0;
      if (ifo_->FindChapter(title_, c, &vts, &pgcn, &pgn) && pgcn == pgcn_ && pgn <= program) chapter = c;
    }
    return chapter;
  }

  NavStatus Jump(int title, int chapter) {
    int vts = 0, pgcn = 0, pgn = 0;
    if (!ifo_->FindChapter(title, chapter, &vts, &pgcn, &pgn)) return NavStatus::kFailed;
    return JumpTo(title, pgcn, pgn);
  }

  // Common end of the title, chapter and program calls. Arguments are checked before anything
  // changes. Events are queued in the order the caller needs them: title set, palette, audio,
  // subpicture, cell, hop.
  NavStatus JumpTo(int title, int pgcn, int pgn) {
    const title_info_t* info = ifo_->Title(title);
    if (!info) return NavStatus::kFailed;
    const int vts = info->title_set_nr;
    const pgc_t* pgc = ifo_->TitlePgc(vts, pgcn);
    if (!pgc || pgn < 1 || pgn > pgc->nr_of_programs) return NavStatus::kFailed;
    if (vts != vts_ || !file_) {
      CloseFile();
      file_ = DVDOpenFile(ifo_->reader(), vts, DVD_READ_TITLE_VOBS);
      if (!file_) {
        error_ = "cannot open the video files of title set " + std::to_string(vts);
        return NavStatus::kFailed;
      }
      NavEvent change;
      change.kind = NavEvent::Kind::VtsChange;
      // Built while vts_ and title_ still hold the old values, since the event names both the set
      // left and the set entered.
      change.vts = {vts_, vts, title_ ? Domain::Title : Domain::None, Domain::Title};
      events_.push_back(change);
      vts_ = vts;
    }
    // Compared before pgc_ is overwritten. A jump within the same chain sends no palette or stream
    // events again. Those events read pgc_ and vts_, so both must be set before they are pushed.
    const bool newChain = pgc != pgc_;
    title_ = title;
    pgc_ = pgc;
    pgcn_ = pgcn;
    if (newChain) {
      NavEvent clut;
      clut.kind = NavEvent::Kind::SpuClutChange;
      // The palette sits in a packed struct: copy its bytes, take no reference.
      std::memcpy(clut.palette.data(), reinterpret_cast<const uint8_t*>(pgc) + offsetof(pgc_t, palette),
                  sizeof clut.palette);
      events_.push_back(clut);
      PushAudioChange();
      PushSpuChange();
    }
    // Both numbers are 1-based: for program 3 with a map entry of 5, playback enters cell index 4.
    if (!EnterCell(pgc->program_map[pgn - 1] - 1)) return NavStatus::kFailed;
    PushHop();
    return NavStatus::kOk;
  }

  // Moves to the start of a cell given by 0-based index and queues its CellChange. An index out of
  // range or a cell whose last sector precedes its first is refused before any state is altered.
  bool EnterCell(int cell) {
    if (!pgc_ || cell < 0 || cell >= pgc_->nr_of_cells) return false;
    const cell_playback_t& playback = pgc_->cell_playback[cell];
    if (playback.last_sector < playback.first_sector) return false;
    cell_ = cell;
    sector_ = playback.first_sector;
    cellElapsed90k_ = 0;
    inStill_ = false;
    stillDone_ = false;
    NavEvent change;
    change.kind = NavEvent::Kind::CellChange;
    change.cell.cell = cell + 1;
    change.cell.program = Program();
    change.cell.cellSectors = playback.last_sector - playback.first_sector + 1;
    change.cell.pgcLength90k = DvdTimeTo90k(pgc_->playback_time);
    change.cell.cellStartSector = playback.first_sector;
    events_.push_back(change);
    return true;
  }

  // The VOBU that starts nearest below `fraction` of the cell.
  uint32_t VobuNear(const cell_playback_t& cell, double fraction) const {
    // Measured to the start of the last VOBU, not the cell's end, so a fraction of 1 still lands
    // on a VOBU. With a first sector of 1000 and a last VOBU at 3000, 0.5 aims at sector 2000.
    const auto span = static_cast<double>(cell.last_vobu_start_sector - cell.first_sector);
    return VobuAtOrBefore(cell, cell.first_sector + static_cast<uint32_t>(std::clamp(fraction, 0.0, 1.0) * span));
  }

  // The start of the cell's VOBU that holds `target`.
  uint32_t VobuAtOrBefore(const cell_playback_t& cell, uint32_t target) const {
    // The cell's first sector is the answer when the address map is absent or has no later start
    // up to the target.
    uint32_t best = cell.first_sector;
    ifo_handle_t* set = ifo_->TitleSet(vts_);
    const vobu_admap_t* map = set ? set->vts_vobu_admap : nullptr;
    if (!map || !map->vobu_start_sectors) return best;
    // last_byte is the offset of the table's last byte, counted from its header, and each entry
    // takes 4 bytes. With a 4-byte header, a last_byte of 403 gives (404 - 4) / 4 = 100 entries.
    const size_t n = (map->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t s = map->vobu_start_sectors[i];
      if (s >= cell.first_sector && s <= target && s > best) best = s;
    }
    return best;
  }

  // Tells the caller that the data to come does not continue what it has had. The old PCI belongs
  // to the place just left, so it is marked unusable.
  void PushHop() {
    havePci_ = false;
    NavEvent hop;
    hop.kind = NavEvent::Kind::HopChannel;
    events_.push_back(hop);
  }

  void PushAudioChange() {
    NavEvent change;
    change.kind = NavEvent::Kind::AudioStreamChange;
    change.audio.logical = audio_;
    // Audio control word: bit 15 = present, bits 8-10 = the physical stream.
    const uint16_t control = pgc_ && audio_ < 8 ? pgc_->audio_control[audio_] : 0;
    change.audio.physical = (control & 0x8000) ? (control >> 8) & 0x07 : -1;
    events_.push_back(change);
  }

  void PushSpuChange() {
    NavEvent change;
    change.kind = NavEvent::Kind::SpuStreamChange;
    change.spu.logical = spu_;
    // Subpicture control word: bit 31 = present, then the physical streams
    // for 4:3 (bits 24-28), wide (16-20), letterbox (8-12), pan-scan (0-4).
    const uint32_t control = pgc_ && spu_ < 32 ? pgc_->subp_control[spu_] : 0;
    // 0x80010203 gives wide 1, letterbox 2 and pan-scan 3. Without the present bit the event keeps
    // its default physical streams.
    if (control & 0x80000000u) {
      change.spu.physicalWide = static_cast<int>((control >> 16) & 0x1f);
      change.spu.physicalLetterbox = static_cast<int>((control >> 8) & 0x1f);
      change.spu.physicalPanScan = static_cast<int>(control & 0x1f);
      const vtsi_mat_t* mat = Mat();
      // An aspect ratio code of 0 means 4:3 video, for which the stream in bits 24-28 replaces the
      // wide one.
      if (mat && mat->vts_video_attr.display_aspect_ratio == 0) {
        change.spu.physicalWide = static_cast<int>((control >> 24) & 0x1f);
      }
    }
    events_.push_back(change);
  }

  void CloseFile() {
    if (file_) DVDCloseFile(file_);
    file_ = nullptr;
  }

  std::unique_ptr<IfoCache> ifo_;
  std::deque<NavEvent> events_;
  std::string error_;
  dvd_file_t* file_ = nullptr;
  int vts_ = 0;
  // Counted from 1; 0 means no title has been chosen.
  int title_ = 0;
  int pgcn_ = 0;
  // Points into data obtained through ifo_ and is not freed here.
  const pgc_t* pgc_ = nullptr;
  // Counted from 0, unlike the cell number in CellChange events.
  int cell_ = 0;
  // The next sector to read, relative to the start of the title set's video files.
  uint32_t sector_ = 0;
  uint32_t navSector_ = 0;  // the NAV pack last read
  int64_t cellElapsed90k_ = 0;
  bool inStill_ = false;
  bool stillDone_ = false;
  pci_t pci_{};
  bool havePci_ = false;
  int audio_ = 0;
  int spu_ = 0;
  bool spuShown_ = true;
};

}  // namespace

// Returns null if the disc cannot be opened and then fills error, which may itself be null.
// Nothing plays yet: the reader first delivers NoFirstPlay, then Stop until a title is chosen.
std::unique_ptr<Navigator> OpenTitleReader(const std::string& folder, std::string* error) {
  dvd_reader_t* dvd = DVDOpen(folder.c_str());
  if (!dvd) {
    if (error) *error = "cannot open the disc at " + folder;
    return nullptr;
  }
  return std::make_unique<TitleReader>(std::make_unique<IfoCache>(dvd));
}

}  // namespace solvanta::dvd
