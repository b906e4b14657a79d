/*
 * Answers questions about a disc from its IFO structures, which are loaded when a query needs
 * them. OpenDiscInfo opens a handle, has the layout checked, computes the id and passes both to
 * IfoDiscInfo, whose cache then owns the handle. Stream queries go from a playback position to the
 * title's entry, then to its title set, and fall back to the video manager when that path gives
 * nothing. Text goes around the cache and parses the raw bytes of the manager file.
 * TitleAllowedAtLevel needs just the DiscInfo interface and combines two of its answers.
 */
#include "player/dvd/info/disc_info.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <vector>

#include "player/dvd/ifo_data.h"
#include "player/dvd/info/ifo_attributes.h"
#include "player/dvd/info/name_tables.h"
#include "player/dvd/navigator.h"

namespace solvanta::dvd {
namespace {

// VIDEO_TS.IFO is a few sectors; its text data table is at most a few
// hundred kilobytes. Anything larger is not read.
constexpr ssize_t kMaxManagerBlocks = 1024;

class IfoDiscInfo : public DiscInfo {
 public:
  // Takes over `dvd` through the cache, so the caller must not close it afterwards.
  IfoDiscInfo(dvd_reader_t* dvd, std::array<uint8_t, 16> id) : cache_(dvd), id_(id) {}

  std::array<uint8_t, 16> Id() const override { return id_; }

  std::optional<AudioAttributes> Audio(const PlaybackPosition& where, int stream) const override {
    if (stream < 0) return std::nullopt;
    if (const vtsi_mat_t* mat = TitleSetOf(where.title)) {
      // The disc states its own stream count, so the second limit keeps the index inside
      // libdvdread's array of eight attributes.
      if (stream >= mat->nr_of_vts_audio_streams || stream >= 8) return std::nullopt;
      return AudioAttributesFrom(mat->vts_audio_attr[stream]);
    }
    const vmgi_mat_t* vmg = ManagerMat();
    // The manager's menu has a single attribute record rather than an array, so stream 0 is the
    // one that can be answered.
    if (!vmg || stream >= vmg->nr_of_vmgm_audio_streams || stream > 0) return std::nullopt;
    return AudioAttributesFrom(vmg->vmgm_audio_attr);
  }

  // There is no fallback to the video manager here, because the multichannel extension is read
  // from the title set.
  std::optional<KaraokeAttributes> Karaoke(const PlaybackPosition& where, int stream) const override {
    const vtsi_mat_t* mat = TitleSetOf(where.title);
    if (!mat || stream < 0 || stream >= mat->nr_of_vts_audio_streams || stream >= 8) return std::nullopt;
    const audio_attr_t& attr = mat->vts_audio_attr[stream];
    // The application data in the attribute is a union, so its karaoke fields mean something only
    // in this mode.
    if (attr.application_mode != kAudioModeKaraoke) return std::nullopt;
    return KaraokeAttributesFrom(attr, mat->vts_mu_audio_attr[stream]);
  }

  std::optional<VideoAttributes> Video(const PlaybackPosition& where) const override {
    if (const vtsi_mat_t* mat = TitleSetOf(where.title)) return VideoAttributesFrom(mat->vts_video_attr);
    if (const vmgi_mat_t* vmg = ManagerMat()) return VideoAttributesFrom(vmg->vmgm_video_attr);
    return std::nullopt;
  }

  std::optional<SubpictureAttributes> Subpicture(const PlaybackPosition& where, int stream) const override {
    if (stream < 0) return std::nullopt;
    if (const vtsi_mat_t* mat = TitleSetOf(where.title)) {
      // As with audio, the disc's count is not enough: libdvdread's array holds 32 subpicture
      // attributes.
      if (stream >= mat->nr_of_vts_subp_streams || stream >= 32) return std::nullopt;
      return SubpictureAttributesFrom(mat->vts_subp_attr[stream]);
    }
    const vmgi_mat_t* vmg = ManagerMat();
    if (!vmg || stream >= vmg->nr_of_vmgm_subp_streams || stream > 0) return std::nullopt;
    return SubpictureAttributesFrom(vmg->vmgm_subp_attr);
  }

  DiscText Text() const override {
    dvd_file_t* file = DVDOpenFile(cache_.reader(), 0, DVD_READ_INFO_FILE);
    if (!file) return {};
    std::vector<uint8_t> bytes;
    const ssize_t blocks = DVDFileSize(file);
    // A failed size query is negative. It leaves `bytes` empty, as an oversized file does, and
    // ParseDiscText turns that into a text without languages.
    if (blocks > 0 && blocks <= kMaxManagerBlocks) {
      bytes.resize(static_cast<std::size_t>(blocks) * kBlockSize);
      const ssize_t got = DVDReadBytes(file, bytes.data(), bytes.size());
      // After a short read the buffer shrinks to what arrived, so the parser's bounds checks work
      // on real file bytes and not on zero padding.
      bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    DVDCloseFile(file);
    return ParseDiscText(bytes);
  }

  // The title set number that FindChapter also reports is dropped; callers get the chain and
  // program.
  bool ChapterStart(int title, int chapter, int* programChain, int* program) const override {
    int vts = 0;
    return cache_.FindChapter(title, chapter, &vts, programChain, program);
  }

  uint16_t TitleParentalId(int title) const override {
    const title_info_t* info = cache_.Title(title);
    // A title missing from the search table gives 0 as well, the same answer as a title without
    // ids.
    return info ? info->parental_id : 0;
  }

  std::optional<uint16_t> ParentalMask(int title, int level, uint16_t country) const override {
    const title_info_t* info = cache_.Title(title);
    ifo_handle_t* vmg = cache_.Manager();
    if (!info || !vmg || !vmg->ptl_mait || !vmg->ptl_mait->countries || level < 1 || level > 8) return std::nullopt;
    const ptl_mait_t& table = *vmg->ptl_mait;
    // Row 0 belongs to the video manager, so with three title sets the valid rows are 0 to 3 and a
    // title set number equal to the count is still in range.
    if (info->title_set_nr > table.nr_of_vtss) return std::nullopt;
    const ptl_mait_country_t* chosen = nullptr;
    for (int c = 0; c < table.nr_of_countries; ++c) {
      const ptl_mait_country_t& entry = table.countries[c];
      if (!entry.pf_ptl_mai) continue;
      // The first usable country becomes the fallback and an exact match replaces it. With tables
      // for US and JP, asking for JP picks US and then JP, while asking for FR stays with US.
      if (!chosen || entry.country_code == country) chosen = &entry;
      if (entry.country_code == country) break;
    }
    if (!chosen) return std::nullopt;
    // libdvdread keeps one row per title set after the video manager's, with
    // level 1 at index 0.
    return chosen->pf_ptl_mai[info->title_set_nr][level - 1];
  }

 private:
  // Null for a title below 1, a title not in the table or an unreadable title set. The pointer
  // belongs to the cache and must not outlive this object.
  const vtsi_mat_t* TitleSetOf(int title) const {
    const title_info_t* info = title >= 1 ? cache_.Title(title) : nullptr;
    ifo_handle_t* vts = info ? cache_.TitleSet(info->title_set_nr) : nullptr;
    return vts ? vts->vtsi_mat : nullptr;
  }
  const vmgi_mat_t* ManagerMat() const {
    ifo_handle_t* vmg = cache_.Manager();
    return vmg ? vmg->vmgi_mat : nullptr;
  }

  // The cache reads each IFO on first use.
  mutable IfoCache cache_;
  std::array<uint8_t, 16> id_;
};

}  // namespace

bool TitleAllowedAtLevel(const DiscInfo& info, int title, int level, uint16_t country) {
  if (level < 1 || level > 8) return true;
  const uint16_t ids = info.TitleParentalId(title);
  if (ids == 0) return true;
  const std::optional<uint16_t> allowed = info.ParentalMask(title, level, country);
  // One shared bit is enough: ids 0x0006 against an allowed mask of 0x0004 pass, against 0x0001
  // they do not.
  return !allowed || (ids & *allowed) != 0;
}

std::unique_ptr<DiscInfo> OpenDiscInfo(const std::string& path) {
  dvd_reader_t* dvd = DVDOpen(DiscFolderOf(path).c_str());
  if (!dvd) return nullptr;
  // libdvdread's table readers are unsafe on IFOs whose tables run outside
  // the file; ProbeLayout checks every IFO before any is parsed.
  if (!ProbeLayout(dvd).readable) {
    // No IfoDiscInfo owns the handle yet, so this early exit has to close it.
    DVDClose(dvd);
    return nullptr;
  }
  std::array<uint8_t, 16> id{};
  // Clearing the array on failure keeps the rule that an unknown id is all zero, even if some
  // bytes were written.
  if (DVDDiscID(dvd, id.data()) != 0) id = {};
  return std::make_unique<IfoDiscInfo>(dvd, id);
}

}  // namespace solvanta::dvd
