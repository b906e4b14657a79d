/*
 * Plays a DVD folder through libdvdnav and keeps the state that libdvdnav does not hold for the
 * player. NextBlock is the centre: it reads one block, translates its event and records the title
 * set, the position, the still and the stop that later commands consult. Commands other than
 * WaitSkip and Restart first ask Allows and answer kInhibited when refused. A stream choice
 * becomes an eight-byte VM command that waits in pending_ while a still lasts, and a subpicture
 * choice made before the first title set waits in heldSpu_. Button commands work on the NAV pack
 * last given to SetShownNavPack, when there is one.
 */
#include "player/dvd/dvdnav_navigator.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/nav_read.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "player/dvd/ifo_data.h"

namespace solvanta::dvd {
namespace {

// Values without a case of their own become Domain::None, so the result is a defined enumerator
// even for a number libdvdnav adds.
Domain DomainFrom(DVDDomain_t domain) {
  switch (domain) {
    case DVD_DOMAIN_FirstPlay: return Domain::FirstPlay;
    case DVD_DOMAIN_VMGM: return Domain::VideoManagerMenu;
    case DVD_DOMAIN_VTSMenu: return Domain::TitleSetMenu;
    case DVD_DOMAIN_VTSTitle: return Domain::Title;
    default: return Domain::None;
  }
}

NavStatus StatusOf(dvdnav_status_t status) {
  return status == DVDNAV_STATUS_OK ? NavStatus::kOk : NavStatus::kFailed;
}

// Owns the libdvdnav handle and the IFO cache. Nothing here takes a lock, and NextBlock writes
// fields that the commands read and change, so callers must keep calls from overlapping.
class DvdnavNavigator final : public Navigator {
 public:
  DvdnavNavigator(dvdnav_t* nav, std::unique_ptr<IfoCache> ifo) : nav_(nav), ifo_(std::move(ifo)) {}
  // The handle is closed in the destructor body, which runs before ifo_ and the other members are
  // destroyed.
  ~DvdnavNavigator() override { dvdnav_close(nav_); }

  // Reads one block into buffer and describes it in event. On failure it returns false, keeps the
  // reason for LastError and leaves event and the playback state as they were. For events other
  // than data blocks, libdvdnav puts the event's structure in the same buffer.
  bool NextBlock(uint8_t* buffer, NavEvent& event) override {
    int32_t code = 0, len = 0;
    if (dvdnav_get_next_block(nav_, buffer, &code, &len) != DVDNAV_STATUS_OK) {
      error_ = dvdnav_err_to_string(nav_);
      return false;
    }
    // Clears what the previous block left, since each case fills in only the members of its own
    // kind.
    event = NavEvent{};
    using K = NavEvent::Kind;
    switch (code) {
      case DVDNAV_BLOCK_OK: event.kind = K::Block; break;
      case DVDNAV_NOP: event.kind = K::Nop; break;
      case DVDNAV_STILL_FRAME: {
        dvdnav_still_event_t still;
        // Copied out rather than cast, here and in the cases below, because the byte buffer need
        // not be aligned for the structure.
        std::memcpy(&still, buffer, sizeof still);
        event.kind = K::StillFrame;
        event.still.seconds = still.length;
        break;
      }
      case DVDNAV_SPU_STREAM_CHANGE: {
        dvdnav_spu_stream_change_event_t spu;
        std::memcpy(&spu, buffer, sizeof spu);
        event.kind = K::SpuStreamChange;
        // libdvdnav leaves the logical number unset: map it back from the
        // physical stream (bit 7 of a physical number: chosen, not shown).
        const int logical =
            spu.physical_wide < 0 ? -1
                                  : dvdnav_get_spu_logical_stream(nav_, static_cast<uint8_t>(spu.physical_wide & 0x1f));
        event.spu = {spu.physical_wide, spu.physical_letterbox, spu.physical_pan_scan, logical};
        break;
      }
      case DVDNAV_AUDIO_STREAM_CHANGE: {
        dvdnav_audio_stream_change_event_t audio;
        std::memcpy(&audio, buffer, sizeof audio);
        event.kind = K::AudioStreamChange;
        event.audio = {audio.physical, audio.logical};
        break;
      }
      case DVDNAV_VTS_CHANGE: {
        dvdnav_vts_change_event_t vts;
        std::memcpy(&vts, buffer, sizeof vts);
        event.kind = K::VtsChange;
        event.vts = {vts.old_vtsN, vts.new_vtsN, DomainFrom(vts.old_domain), DomainFrom(vts.new_domain)};
        // Remembered because TitleSetMat looks up the stream tables by this number, and because 0
        // makes the subpicture calls hold their choice.
        vts_ = vts.new_vtsN;
        if (heldSpu_ && vts_ > 0) {
          spuShown_ = heldSpu_->shown;
          // Only the subpicture operand is given. As this event is not a still, the command runs
          // at the end of this same call.
          pending_ = SetStreamCommand(-1, (heldSpu_->shown ? 0x40 : 0) | heldSpu_->stream, -1);
          heldSpu_.reset();
        }
        break;
      }
      case DVDNAV_CELL_CHANGE: {
        dvdnav_cell_change_event_t cell;
        std::memcpy(&cell, buffer, sizeof cell);
        event.kind = K::CellChange;
        event.cell = {cell.cellN,       cell.pgN,       cell.cell_length, cell.pg_length,
                      cell.pgc_length,  cell.cell_start, cell.pg_start};
        break;
      }
      case DVDNAV_NAV_PACKET: {
        event.kind = K::NavPacket;
        // Where this VOBU lies in the program chain, for scan jumps.
        uint32_t pos = 0, length = 0;
        // Cleared before asking, so a failed query leaves no position and JumpToVobu refuses
        // instead of jumping from an old one.
        navPos_.reset();
        if (dvdnav_get_position(nav_, &pos, &length) == DVDNAV_STATUS_OK) navPos_ = pos;
        break;
      }
      case DVDNAV_STOP: event.kind = K::Stop; break;
      case DVDNAV_HIGHLIGHT: {
        dvdnav_highlight_event_t hl;
        std::memcpy(&hl, buffer, sizeof hl);
        event.kind = K::Highlight;
        event.highlight = {hl.display, static_cast<int>(hl.buttonN)};
        break;
      }
      case DVDNAV_SPU_CLUT_CHANGE:
        event.kind = K::SpuClutChange;
        std::memcpy(event.palette.data(), buffer, sizeof event.palette);
        break;
      case DVDNAV_HOP_CHANNEL: event.kind = K::HopChannel; break;
      case DVDNAV_WAIT: event.kind = K::Wait; break;
      // An unknown event code is passed on as a Nop, so reading goes on.
      default: event.kind = K::Nop; break;
    }
    // Both flags describe the latest block only: the first block that is not a still frame ends
    // the still, and a waiting stream command then runs below.
    inStill_ = event.kind == K::StillFrame;
    stopped_ = event.kind == K::Stop;
    if (!inStill_) RunPendingStreamCommand();
    return true;
  }

  std::string LastError() const override { return error_; }

  // Keeps the PCI data of the pack now on screen, which lags behind the one last read. Null or a
  // pack that fails the header check clears it, and Pci then falls back to libdvdnav's current
  // data.
  void SetShownNavPack(const uint8_t* navPack) override {
    shownPci_.reset();
    // A NAV pack: pack header (14), system header (24), then the PCI packet
    // (stream 0xBF, substream 0x00) whose data starts at byte 0x2D.
    if (!navPack || navPack[0x26] != 0 || navPack[0x27] != 0 || navPack[0x28] != 1 ||
        navPack[0x29] != 0xBF || navPack[0x2C] != 0x00) {
      return;
    }
    pci_t pci;
    // The packet starts at 14 + 24 = 38 (0x26); four start code bytes, two length bytes and the
    // substream number put the data at 45 (0x2D).
    navRead_PCI(&pci, const_cast<uint8_t*>(navPack) + 0x2D);
    shownPci_ = pci;
  }

  NavStatus PlayTitle(int title) override {
    if (!Allows(UserOp::TitlePlay)) return NavStatus::kInhibited;
    return StatusOf(dvdnav_title_play(nav_, title));
  }
  NavStatus PlayChapter(int title, int chapter) override {
    if (!Allows(UserOp::ChapterPlay)) return NavStatus::kInhibited;
    // Chapters count from 1, and the upper bound comes from the IFO, so an unknown number fails
    // before it reaches the VM.
    if (chapter < 1 || chapter > ifo_->ChapterCount(title)) return NavStatus::kFailed;
    return StatusOf(dvdnav_part_play(nav_, title, chapter));
  }
  NavStatus PlayAtTime(int64_t time90k) override {
    // Both operations must be allowed; either one refused inhibits the search. The time is in 90
    // kHz ticks, so 10 seconds is 900000.
    if (!Allows(UserOp::TimeOrChapterSearch) || !Allows(UserOp::TimePlay)) return NavStatus::kInhibited;
    if (!dvdnav_is_domain_vts(nav_) || time90k < 0) return NavStatus::kFailed;
    return StatusOf(dvdnav_time_search(nav_, static_cast<uint64_t>(time90k)));
  }
  NavStatus PlayProgram(int title, int programChain, int program) override {
    if (!Allows(UserOp::ChapterPlay)) return NavStatus::kInhibited;
    // The title leads to its title set, and the title set to the program chain, whose program
    // count bounds the program number. A lookup that finds nothing ends in kFailed.
    const title_info_t* info = ifo_->Title(title);
    const pgc_t* pgc = info ? ifo_->TitlePgc(info->title_set_nr, programChain) : nullptr;
    if (!pgc || program < 1 || program > pgc->nr_of_programs) return NavStatus::kFailed;
    return StatusOf(dvdnav_program_play(nav_, title, programChain, program));
  }
  NavStatus NextChapter() override {
    if (!Allows(UserOp::NextProgram)) return NavStatus::kInhibited;
    return StatusOf(dvdnav_next_pg_search(nav_));
  }
  NavStatus PreviousChapter() override {
    if (!Allows(UserOp::PreviousOrTopProgram)) return NavStatus::kInhibited;
    return StatusOf(dvdnav_prev_pg_search(nav_));
  }
  NavStatus ShowMenu(Menu menu) override {
    // Both tables are indexed by the value of Menu, so their order must match that enumeration and
    // each other; a new menu needs an entry in both.
    static constexpr UserOp kOps[] = {UserOp::TitleMenu, UserOp::RootMenu, UserOp::SubpictureMenu,
                                      UserOp::AudioMenu, UserOp::AngleMenu, UserOp::ChapterMenu};
    static constexpr DVDMenuID_t kIds[] = {DVD_MENU_Title, DVD_MENU_Root,  DVD_MENU_Subpicture,
                                           DVD_MENU_Audio, DVD_MENU_Angle, DVD_MENU_Part};
    const auto i = static_cast<size_t>(menu);
    if (!Allows(kOps[i])) return NavStatus::kInhibited;
    return StatusOf(dvdnav_menu_call(nav_, kIds[i]));
  }
  NavStatus Resume() override {
    if (!Allows(UserOp::Resume)) return NavStatus::kInhibited;
    // Leaving a menu with "escape" resumes the title where the menu was called.
    if (dvdnav_is_domain_vts(nav_)) return NavStatus::kFailed;
    return StatusOf(dvdnav_menu_call(nav_, DVD_MENU_Escape));
  }
  NavStatus StillSkip() override {
    if (!Allows(UserOp::StillOff)) return NavStatus::kInhibited;
    const NavStatus status = StatusOf(dvdnav_still_skip(nav_));
    // Cleared before the waiting command is run and whatever the skip returned, so a choice made
    // during the still takes effect now and not at the next block.
    inStill_ = false;
    RunPendingStreamCommand();
    return status;
  }
  NavStatus WaitSkip() override { return StatusOf(dvdnav_wait_skip(nav_)); }
  // Goes back to the start of the disc. When the reset fails only the error text changes; on
  // success the data tied to the old position is dropped, including a stream command that has not
  // run yet.
  NavStatus Restart() override {
    if (dvdnav_reset(nav_) != DVDNAV_STATUS_OK) {
      error_ = dvdnav_err_to_string(nav_);
      return NavStatus::kFailed;
    }
    shownPci_.reset();
    pending_.reset();
    navPos_.reset();
    inStill_ = false;
    stopped_ = false;
    spuShown_ = true;
    return NavStatus::kOk;
  }
  // Moves by a sector count from the last NAV pack read. From position 1000, -300 searches sector
  // 700, while -1200 gives -200 and fails. A still, or no known position, also fails.
  NavStatus JumpToVobu(int32_t relativeSectors) override {
    if (!Allows(relativeSectors < 0 ? UserOp::BackwardScan : UserOp::ForwardScan)) return NavStatus::kInhibited;
    if (!navPos_ || inStill_) return NavStatus::kFailed;
    // With program chain positioning the position counts sectors from the
    // chain's first cell; libdvdnav rounds the target down to its VOBU.
    const int64_t target = int64_t{*navPos_} + relativeSectors;
    if (target < 0) return NavStatus::kFailed;
    // The position is used up by the jump: another jump fails until NextBlock has read a NAV pack
    // at the new place.
    navPos_.reset();
    return StatusOf(dvdnav_sector_search(nav_, target, SEEK_SET));
  }

  NavStatus SelectButton(Direction direction) override {
    if (!Allows(UserOp::ButtonSelectOrActivate)) return NavStatus::kInhibited;
    pci_t* pci = Pci();
    if (!pci) return NavStatus::kFailed;
    switch (direction) {
      case Direction::Up: return StatusOf(dvdnav_upper_button_select(nav_, pci));
      case Direction::Down: return StatusOf(dvdnav_lower_button_select(nav_, pci));
      case Direction::Left: return StatusOf(dvdnav_left_button_select(nav_, pci));
      case Direction::Right: return StatusOf(dvdnav_right_button_select(nav_, pci));
    }
    return NavStatus::kFailed;
  }
  NavStatus SelectButton(int button) override {
    if (!Allows(UserOp::ButtonSelectOrActivate)) return NavStatus::kInhibited;
    pci_t* pci = Pci();
    if (!pci) return NavStatus::kFailed;
    return StatusOf(dvdnav_button_select(nav_, pci, button));
  }
  NavStatus ActivateButton() override {
    if (!Allows(UserOp::ButtonSelectOrActivate)) return NavStatus::kInhibited;
    pci_t* pci = Pci();
    if (!pci) return NavStatus::kFailed;
    return AfterActivation(dvdnav_button_activate(nav_, pci));
  }
  NavStatus SelectButtonAt(int x, int y) override {
    if (!Allows(UserOp::ButtonSelectOrActivate)) return NavStatus::kInhibited;
    pci_t* pci = Pci();
    if (!pci) return NavStatus::kFailed;
    return StatusOf(dvdnav_mouse_select(nav_, pci, x, y));
  }
  NavStatus ActivateButtonAt(int x, int y) override {
    if (!Allows(UserOp::ButtonSelectOrActivate)) return NavStatus::kInhibited;
    pci_t* pci = Pci();
    if (!pci) return NavStatus::kFailed;
    return AfterActivation(dvdnav_mouse_activate(nav_, pci, x, y));
  }
  // Gives 0 when libdvdnav cannot report a highlight; the event translator takes 0 to mean that no
  // button waits for a choice.
  int CurrentButton() const override {
    int32_t button = 0;
    if (dvdnav_get_current_highlight(nav_, &button) != DVDNAV_STATUS_OK) return 0;
    return button;
  }

  NavStatus SelectAngle(int angle) override {
    if (!Allows(UserOp::AngleChange)) return NavStatus::kInhibited;
    return StatusOf(dvdnav_angle_change(nav_, angle));
  }

  // libdvdnav has no call for choosing a stream: the disc's own SetSTN
  // command does it, run through the VM as a button command would be.
  NavStatus SelectAudioStream(int stream) override {
    if (!Allows(UserOp::AudioStreamChange)) return NavStatus::kInhibited;
    // The count is that of the current domain, so a menu offers at most one stream, and with no
    // title set known every number fails.
    if (stream < 0 || stream >= Audio().count) return NavStatus::kFailed;
    return QueueStreamCommand(SetStreamCommand(stream, -1, -1));
  }
  NavStatus SelectSubpictureStream(int stream) override {
    if (!Allows(UserOp::SubpictureStreamChange)) return NavStatus::kInhibited;
    if (vts_ == 0) {
      // Chosen at open, before the first-play chain reached a title set: the
      // disc's streams are not known yet and a command now would be lost.
      if (stream < 0 || stream >= 32) return NavStatus::kFailed;
      // The bound of 32 is the size of a title set's subpicture table. The stream's real existence
      // cannot be checked yet; a later choice replaces this one.
      heldSpu_ = HeldSpu{stream, true};
      return NavStatus::kOk;
    }
    if (stream < 0 || stream >= Subpictures().count) return NavStatus::kFailed;
    spuShown_ = true;
    // Bit 6 of the operand asks for display and the low bits carry the stream: stream 2 gives
    // 0x42, and 0x02 would choose it hidden.
    return QueueStreamCommand(SetStreamCommand(-1, 0x40 | stream, -1));
  }
  NavStatus SetSubpicturesShown(bool shown) override {
    if (!Allows(UserOp::SubpictureStreamChange)) return NavStatus::kInhibited;
    if (vts_ == 0) {
      // Keeps a stream already held and changes only its visibility: choosing stream 2 and then
      // hiding subpictures holds stream 2, hidden. With none held it takes stream 0.
      heldSpu_ = HeldSpu{heldSpu_ ? heldSpu_->stream : 0, shown};
      return NavStatus::kOk;
    }
    const StreamState spu = Subpictures();
    spuShown_ = shown;
    // The command always names a stream, so the current one is repeated to leave the choice alone;
    // with none current, stream 0 is named.
    return QueueStreamCommand(SetStreamCommand(-1, (shown ? 0x40 : 0) | std::max(spu.current, 0), -1));
  }

  StreamState Audio() const override {
    StreamState state;
    state.count = static_cast<int>(AudioStreams().size());
    const int8_t physical = dvdnav_get_active_audio_stream(nav_);
    // Converted to the logical number, which is the numbering SelectAudioStream accepts; a
    // negative physical number means no active stream.
    state.current = physical < 0 ? -1 : dvdnav_get_audio_logical_stream(nav_, static_cast<uint8_t>(physical));
    return state;
  }
  StreamState Subpictures() const override {
    StreamState state;
    state.count = static_cast<int>(SubpictureStreams().size());
    const int8_t active = dvdnav_get_active_spu_stream(nav_);
    // -1: none; bit 7 set in a title: the stream is chosen but not displayed.
    if (active != -1) {
      // The low five bits are the physical stream: 0x83 is stream 3 with the display bit set
      // against it.
      const auto physical = static_cast<uint8_t>(active & 0x1f);
      state.current = dvdnav_get_spu_logical_stream(nav_, physical);
    }
    // Shown needs both the last wish made here and libdvdnav's flag. The test for -1 comes first
    // because -1 also has bit 7 set.
    state.shown = spuShown_ && (active == -1 || (active & 0x80) == 0);
    return state;
  }
  StreamState Angles() const override {
    StreamState state;
    int32_t current = 0, count = 0;
    if (dvdnav_get_angle_info(nav_, &current, &count) == DVDNAV_STATUS_OK) {
      state.current = current;
      state.count = count;
    }
    return state;
  }
  // Lists the streams of the current domain: the title set's table in a title, at most one in a
  // title set menu, and none elsewhere or before a title set is known.
  std::vector<AudioStreamInfo> AudioStreams() const override {
    std::vector<AudioStreamInfo> streams;
    const vtsi_mat_t* mat = TitleSetMat();
    if (!mat) return streams;
    if (dvdnav_is_domain_vts(nav_)) {
      // The count is read from the disc while the table has 8 entries, so a count of 12 still
      // reads only 8.
      for (int i = 0; i < std::min<int>(mat->nr_of_vts_audio_streams, 8); ++i)
        streams.push_back(AudioInfoFrom(mat->vts_audio_attr[i]));
    } else if (dvdnav_is_domain_vtsm(nav_) && mat->nr_of_vtsm_audio_streams > 0) {
      streams.push_back(AudioInfoFrom(mat->vtsm_audio_attr));
    }
    return streams;
  }
  std::vector<SubpictureStreamInfo> SubpictureStreams() const override {
    std::vector<SubpictureStreamInfo> streams;
    const vtsi_mat_t* mat = TitleSetMat();
    if (!mat) return streams;
    if (dvdnav_is_domain_vts(nav_)) {
      // The same limit for subpictures, whose table has 32 entries.
      for (int i = 0; i < std::min<int>(mat->nr_of_vts_subp_streams, 32); ++i)
        streams.push_back(SubpictureInfoFrom(mat->vts_subp_attr[i]));
    } else if (dvdnav_is_domain_vtsm(nav_) && mat->nr_of_vtsm_subp_streams > 0) {
      streams.push_back(SubpictureInfoFrom(mat->vtsm_subp_attr));
    }
    return streams;
  }

  int TitleCount() const override {
    int32_t titles = 0;
    return dvdnav_get_number_of_titles(nav_, &titles) == DVDNAV_STATUS_OK ? titles : 0;
  }
  int ChapterCount(int title) const override { return ifo_->ChapterCount(title); }

  // Title, chapter, length and program stay at their defaults outside a title. Each further lookup
  // adds to the result only when it succeeds, so a caller must expect a title domain without a
  // title number.
  PlaybackPosition Position() const override {
    PlaybackPosition pos;
    if (dvdnav_is_domain_fp(nav_)) pos.domain = Domain::FirstPlay;
    else if (dvdnav_is_domain_vmgm(nav_)) pos.domain = Domain::VideoManagerMenu;
    else if (dvdnav_is_domain_vtsm(nav_)) pos.domain = Domain::TitleSetMenu;
    else if (dvdnav_is_domain_vts(nav_)) pos.domain = Domain::Title;
    // Tested last so that a stop overrides the domain libdvdnav reports; the next block that is
    // not a stop, or Restart, lifts it.
    if (stopped_) pos.domain = Domain::Stop;
    if (pos.domain == Domain::Title) {
      int32_t title = 0, part = 0;
      if (dvdnav_current_title_info(nav_, &title, &part) == DVDNAV_STATUS_OK && title > 0) {
        pos.title = title;
        pos.chapter = part;
        pos.length90k = ifo_->TitleLength90k(title);
        int32_t t = 0, pgcn = 0, pgn = 0;
        if (dvdnav_current_title_program(nav_, &t, &pgcn, &pgn) == DVDNAV_STATUS_OK) {
          pos.programChain = pgcn;
          pos.program = pgn;
        }
      }
      pos.time90k = dvdnav_get_current_time(nav_);
    }
    return pos;
  }

  uint8_t DiscRegions() const override {
    // The result is inverted, so a set bit means an accepted region: a refusal byte of 0xFE gives
    // 0x01. Without manager data the result is 0.
    ifo_handle_t* vmg = ifo_->Manager();
    // The category's second byte lists the regions the disc refuses.
    return vmg && vmg->vmgi_mat ? static_cast<uint8_t>(~(vmg->vmgi_mat->vmg_category >> 16) & 0xff) : 0;
  }

  // Joins the restrictions of the VM, of the NAV pack on screen and, in a title, of the title's
  // table entry. The masks are OR-ed, so one source is enough to forbid an operation.
  UserOpMask ForbiddenOps() const override {
    UserOpMask mask = MaskFrom(dvdnav_get_restrictions(nav_));
    if (shownPci_) mask |= MaskFrom(shownPci_->pci_gi.vobu_uop_ctl);
    if (dvdnav_is_domain_vts(nav_)) {
      int32_t title = 0, part = 0;
      if (dvdnav_current_title_info(nav_, &title, &part) == DVDNAV_STATUS_OK) {
        if (const title_info_t* info = ifo_->Title(title)) mask |= MaskFrom(info->pb_ty);
      }
    }
    return mask;
  }

 private:
  // Prefers the pack on screen, so that button moves and clicks match the picture the user sees
  // rather than one read ahead. The pointer into shownPci_ lasts only until that is reset or
  // replaced.
  pci_t* Pci() {
    if (shownPci_) return &*shownPci_;
    return dvdnav_get_current_nav_pci(nav_);
  }

  NavStatus AfterActivation(dvdnav_status_t status) {
    // A jump leaves the menu: the shown NAV data no longer applies.
    if (status == DVDNAV_STATUS_OK) shownPci_.reset();
    return StatusOf(status);
  }

  // Null until a VtsChange event has reported a title set above 0, or when the cache has no data
  // for it; callers then report no streams.
  const vtsi_mat_t* TitleSetMat() const {
    ifo_handle_t* set = vts_ > 0 ? ifo_->TitleSet(vts_) : nullptr;
    return set ? set->vtsi_mat : nullptr;
  }

  // Running a command clears libdvdnav's still state, so during a still the
  // command waits until the still ends. Choices made meanwhile add up: each
  // register (audio, subpicture, angle operand) the new command sets
  // replaces the waiting command's.
  NavStatus QueueStreamCommand(const std::array<uint8_t, 8>& bytes) {
    // With nothing waiting, the new command is taken whole and the loop below changes nothing.
    if (!pending_) pending_ = bytes;
    for (std::size_t i = 3; i <= 5; ++i) {
      // Bit 7 marks an operand that sets its register. An operand without it leaves the waiting
      // one alone, so an audio choice followed by a subpicture choice runs as one command.
      if (bytes[i] & 0x80) (*pending_)[i] = bytes[i];
    }
    if (!inStill_) RunPendingStreamCommand();
    return NavStatus::kOk;
  }
  void RunPendingStreamCommand() {
    if (!pending_) return;
    vm_cmd_t cmd;
    std::memcpy(cmd.bytes, pending_->data(), sizeof cmd.bytes);
    // Emptied once the bytes are copied, so one choice runs once.
    pending_.reset();
    // The button register is written along with the command: keep it.
    dvdnav_button_activate_cmd(nav_, std::max(CurrentButton(), 1), &cmd);
  }

  dvdnav_t* nav_;
  std::unique_ptr<IfoCache> ifo_;
  std::string error_;
  std::optional<pci_t> shownPci_;
  // The stream command waiting for a still to end; empty when none waits.
  std::optional<std::array<uint8_t, 8>> pending_;
  // A subpicture choice made before the disc entered its first title set.
  struct HeldSpu {
    int stream = 0;
    bool shown = true;
  };
  std::optional<HeldSpu> heldSpu_;
  std::optional<uint32_t> navPos_;  // the last NAV pack's sector in its program chain
  // Title set from the last VtsChange event; 0 until one arrives.
  int vts_ = 0;
  bool inStill_ = false;
  // The visibility last asked for here, combined with libdvdnav's own flag in Subpictures.
  bool spuShown_ = true;
  bool stopped_ = false;
};

}  // namespace

// Opens the folder twice, once with libdvdread for the IFO tables and once with libdvdnav for
// playback. Returns null on failure, with the reason in error unless that is null.
std::unique_ptr<Navigator> OpenDvdnavNavigator(const std::string& folder, std::string* error) {
  dvd_reader_t* dvd = DVDOpen(folder.c_str());
  if (!dvd) {
    if (error) *error = "cannot open the disc at " + folder;
    return nullptr;
  }
  auto ifo = std::make_unique<IfoCache>(dvd);
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, folder.c_str()) != DVDNAV_STATUS_OK) {
    if (error) *error = "the navigator cannot open the disc at " + folder;
    // A failed open can still leave a handle, and no navigator exists yet to close it.
    if (nav) dvdnav_close(nav);
    return nullptr;
  }
  dvdnav_set_readahead_flag(nav, 1);
  // Time searches position within the whole program chain, not one cell.
  dvdnav_set_PGC_positioning_flag(nav, 1);
  // From here the navigator owns the handle and closes it in its destructor.
  return std::make_unique<DvdnavNavigator>(nav, std::move(ifo));
}

}  // namespace solvanta::dvd
